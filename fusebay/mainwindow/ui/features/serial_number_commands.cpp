#include "fusebay/mainwindow/ui/features/serial_number_commands.h"

#include <utility>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/atomic_file.h"
#include "base/messages.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/feedback_files.h"
#include "fusebay/common/colors.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/serial_number_hooks.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/projects/offline_project.h"

namespace fb {
namespace {

// The serial-number area's mark: a purple frame; the first colour is kept, not drawn.
constexpr TColor kSnFrameColour = clPurple;
constexpr TColor kSnFirstColour = RGBColor(0xE5, 0xE5, 0xE5);  // a plug-in's ranges take 0xE0E0E0

// A turn at the initial-value file that takes count numbers (0: keeps the area's number there).
SnTake Taking(std::uint32_t count, bool replaceUnusable = false) {
  SnTake take;
  take.count = count;
  take.replaceUnusable = replaceUnusable;
  return take;
}

// Serial numbers counted by the built-in increment.
bool BuiltInOn(const SnSettingsGroup& sn) { return SerialNumberSourceOf(sn) == SerialNumberSource::BuiltIn; }

class DialogServices : public ISnDialogHost {
 public:
  DialogServices(MainWorkspace& ws, SerialNumberCommands& commands, ChipPane& pane)
      : ws_(ws), commands_(commands), pane_(pane) {}
  MainState& State() override { return ws_.state; }
  const CBasicInfo& Chip() override { return *ws_.chip; }
  THexEditCtrl& HexView() override { return ws_.hexView; }
  IUserPrompt& Prompt() override { return ws_.Prompt(); }
  bool WeighInitFile(const tgINCStruct& inc, const std::string& file) override {
    return commands_.WeighInitFile(inc, file);
  }
  bool StartBuiltInNumbers() override { return commands_.StartBuiltInNumbers(); }
  std::string SnInitFileError() override { return commands_.SnInitFileError(); }
  void BuiltInNumbersEnded() override { commands_.BuiltInNumbersEnded(); }
  void MarkSnRanges() override { commands_.MarkSnRanges(); }
  void SetIncOption(bool on) override { commands_.SetIncOption(on); }
  void UpdateCheckSum() override { pane_.UpdateCheckSum(); }
  CSnPluginHost& SnPlugins() override { return ws_.snPlugins; }
  bool GetSnDataBeforeProgramming(int chipNumber, bool show) override {
    return commands_.GetSnDataBeforeProgramming(chipNumber, show);
  }
  bool DoSnAfterProgramming(int chipNumber, std::string& message) override {
    return commands_.DoSnAfterProgramming(chipNumber, message);
  }
  int NextTestChipNumber(bool afterProgramming) override {
    return afterProgramming ? afterTests_++ : beforeTests_++;
  }
  std::function<void()> KeepForCancel(const tgINCStruct& area) override { return commands_.KeepForCancel(area); }

 private:
  MainWorkspace& ws_;
  SerialNumberCommands& commands_;
  ChipPane& pane_;
  int beforeTests_ = 0, afterTests_ = 0;
};

class EngineServices : public ISerialNumberHooks {
 public:
  EngineServices(MainWorkspace& ws, SerialNumberCommands& commands, CSnNumberKeeper& keeper)
      : ws_(ws), commands_(commands), keeper_(keeper) {}
  bool UsesPlugin() const override {
    return SerialNumberSourceOf(ws_.state.SnSettings) == SerialNumberSource::Plugin;
  }
  bool BeforeProgramming(int chipNumber) override { return commands_.GetSnDataBeforeProgramming(chipNumber, false); }
  bool AfterProgramming(int chipNumber, std::string& message) override {
    return commands_.DoSnAfterProgramming(chipNumber, message);
  }
  ErrorCode ReserveNextNumber(std::string& why) override {
    const SnSettingsGroup& sn = ws_.state.SnSettings;
    // Serial numbers off, or kept by no file: there is nothing to keep on disk.
    if (!BuiltInOn(sn) || sn.InitFile.empty()) return ec::Ok;
    return keeper_.Reserve(sn.InitFile, &why) ? ec::Ok : ec::SnBeforeProgram;
  }
  bool GiveBackNumber() override {
    const SnSettingsGroup& sn = ws_.state.SnSettings;
    // Without a file nothing was kept: the area still holds the number.
    if (!BuiltInOn(sn) || sn.InitFile.empty()) return true;
    std::string why;
    return keeper_.GiveBack(sn.InitFile, keeper_.Area(), &why);
  }
  ErrorCode SaveInitFile(std::string& why) override {
    const SnSettingsGroup& sn = ws_.state.SnSettings;
    if (!BuiltInOn(sn) || sn.InitFile.empty()) return ec::Ok;
    const SnFileLook look = keeper_.Look(sn.InitFile, keeper_.Area());
    // Kept before the chip was written; a number another copy moved the file on to is taken by
    // the next chip's reservation, never written over.
    if (look.kind == SnFileLook::Kind::Same || look.kind == SnFileLook::Kind::Foreign) return ec::Ok;
    if (commands_.WriteSnInitFile()) return ec::Ok;
    why = commands_.SnInitFileError();
    return ec::SnAfterProgram;
  }
  bool ShowNextNumber() override {
    const SnSettingsGroup& sn = ws_.state.SnSettings;
    if (!BuiltInOn(sn) || sn.InitFile.empty() || !keeper_.ShowFilesNumber(sn.InitFile)) return false;
    commands_.NumberShown();
    return true;
  }
  std::string GivenNumberText() const override { return ws_.snPlugins.GivenText(); }

 private:
  MainWorkspace& ws_;
  SerialNumberCommands& commands_;
  CSnNumberKeeper& keeper_;
};

}  // namespace

SerialNumberCommands::SerialNumberCommands(MainWorkspace& ws, ChipPane& pane)
    : ws_(ws),
      pane_(pane),
      keeper_(ws.hexView.Buffer(), [&ws] { return BuiltInOn(ws.state.SnSettings); }),
      dialogHost_(std::make_unique<DialogServices>(ws, *this, pane)),
      engineHooks_(std::make_unique<EngineServices>(ws, *this, keeper_)) {
  ws_.commands.Bind({"menuAutoINC"}, [this] { menuAutoINCClick(); });
  ws_.dialogs.Register({{foAutoInc}, [this](QWidget* parent) {
                          return std::make_unique<TfrmAutoInc>(DialogHost(), parent);
                        }});
}

SerialNumberCommands::~SerialNumberCommands() = default;

void SerialNumberCommands::ChipLoaded() {
  SnSettingsGroup& sn = ws_.state.SnSettings;
  sn.Exist = false;
  sn.UseUserDll = false;
  sn.UserDllName.clear();
  // Off means off: the previous chip's area must not go on counting.
  ws_.hexView.ClearINCStruct();
  keeper_.Forget();
}

void SerialNumberCommands::menuAutoINCClick() {
  if (!ws_.chip) return;
  RememberedDialogs::Command command;
  command.record = foAutoInc;
  command.create = [this](QWidget* parent) { return std::make_unique<TfrmAutoInc>(DialogHost(), parent); };
  // The record is the numbering's area as the pane shows it and a project keeps it: a dialog
  // closed without OK leaves it as it was.
  command.saveOnlyAccepted = true;
  ws_.dialogs.Run(command);
}

bool SerialNumberCommands::WriteSnInitFile() { return TakeNumbers(Taking(0)); }

bool SerialNumberCommands::TakeNumbers(const SnTake& take, SnTaken* taken) {
  fileError_.clear();
  const SnSettingsGroup& sn = ws_.state.SnSettings;
  if (!BuiltInOn(sn)) return false;
  if (!sn.InitFile.empty()) return keeper_.Reserve(sn.InitFile, take, taken, &fileError_);
  // No file keeps the number: the numbers are counted from the area alone.
  if (taken && !keeper_.Count(take.count, *taken)) {
    fileError_ = "the serial-number area lies outside its zone";
    return false;
  }
  return true;
}

bool SerialNumberCommands::KeepNumberIn(const std::string& file, const SnFileWriter& write, std::string* error) {
  if (!BuiltInOn(ws_.state.SnSettings)) return !write || write(nullptr, error);
  SnTake take = Taking(0);
  take.write = write;
  return keeper_.Reserve(file, take, nullptr, error);
}

bool SerialNumberCommands::ReadSnInitFile(bool namedByProject) {
  fileError_.clear();
  const SnSettingsGroup& sn = ws_.state.SnSettings;
  if (!BuiltInOn(sn)) return false;
  CZoneBuffer& buffer = ws_.hexView.Buffer();
  SnInitLoad read = SnInitLoad::Missing;
  if (!sn.InitFile.empty()) {
    // What a save of the file, killed half-way, left beside it.
    (void)SweepStaleTemporaries(sn.InitFile);
    // A file outside the project is written only as numbering left it, or once the user says so:
    // the project file that names it may come from anyone.
    const std::size_t length = SnInitFileBytes(buffer, sn.Inc, nullptr).value_or(std::vector<std::uint8_t>{}).size();
    if (namedByProject) fileError_ = SnSharedFileFault(sn.InitFile, length);
    if (!fileError_.empty()) {
      read = SnInitLoad::Failed;
    } else {
      const CZoneBuffer::NumberWrite taken(buffer);
      read = LoadSnInitFile(buffer, sn.Inc, sn.InitFile, &fileError_);
    }
  }
  keeper_.Keep();
  if (read == SnInitLoad::Loaded) keeper_.Synced(sn.InitFile, keeper_.Area());
  if (read != SnInitLoad::Failed) return true;
  // The buffer holds the number of the project's last save: every number given since would be
  // given again, unless the user says so.
  const std::string question = Txt(T_SnFileUnusableOnOpen, {fileError_, SnNumberText(sn.Inc, keeper_.Area())});
  if (ws_.Prompt().Ask(Msg(S_Hint), question, PromptButtons::YesNoDefaultNo, PromptIcon::Warning) != PromptAnswer::Yes) {
    if (namedByProject) keeper_.Refuse(sn.InitFile);
    return false;
  }
  if (TakeNumbers(Taking(0, true))) return true;
  ws_.Prompt().Ask("", fileError_, PromptButtons::Ok, PromptIcon::Error);
  return false;
}

bool SerialNumberCommands::WeighInitFile(const tgINCStruct& inc, const std::string& file) {
  takenFromFile_.reset();
  fileHoldsNumber_ = false;
  overFile_.reset();
  replaceUnusable_ = false;
  if (file.empty()) return true;
  const std::optional<std::vector<std::uint8_t>> area = SnInitFileBytes(ws_.hexView.Buffer(), inc, nullptr);
  // An area outside its zone is refused when applied.
  if (!area) return true;
  const SnFileLook look = keeper_.Look(file, *area);
  switch (look.kind) {
    case SnFileLook::Kind::Missing:
    case SnFileLook::Kind::Ours:
      return true;
    case SnFileLook::Kind::Same:
      fileHoldsNumber_ = true;
      return true;
    case SnFileLook::Kind::Foreign: {
      // The file carries the number from one run to the next: overwriting it silently would give
      // its numbers out again, and leave the backup the only copy of the next one.
      const std::string question = Txt(T_SnFileOtherNumber, {file, SnNumberText(inc, look.bytes),
                                                            SnNumberText(inc, *area), BackupPathOf(file).string()});
      switch (ws_.Prompt().Ask(Msg(S_Hint), question, PromptButtons::YesNoCancel, PromptIcon::Question)) {
        case PromptAnswer::Yes:
          takenFromFile_ = look.bytes;
          return true;
        case PromptAnswer::No:
          // The user's number replaces the one seen there, and only that one.
          overFile_ = look.bytes;
          return true;
        default:
          return false;
      }
    }
    case SnFileLook::Kind::Broken:
      break;
  }
  const std::string question = Txt(T_SnFileUnusable, {look.error, SnNumberText(inc, *area)});
  replaceUnusable_ =
      ws_.Prompt().Ask(Msg(S_Hint), question, PromptButtons::YesNoDefaultNo, PromptIcon::Warning) == PromptAnswer::Yes;
  return replaceUnusable_;
}

bool SerialNumberCommands::StartBuiltInNumbers() {
  fileError_.clear();
  const SnSettingsGroup& sn = ws_.state.SnSettings;
  const std::optional<std::vector<std::uint8_t>> takenFromFile = std::exchange(takenFromFile_, std::nullopt);
  const bool fileHoldsNumber = std::exchange(fileHoldsNumber_, false);
  const std::optional<std::vector<std::uint8_t>> overFile = std::exchange(overFile_, std::nullopt);
  const bool replaceUnusable = std::exchange(replaceUnusable_, false);
  if (takenFromFile && !keeper_.Place(*takenFromFile)) {
    fileError_ = "the number of the initial-value file " + sn.InitFile + " cannot be placed in the buffer";
    return false;
  }
  keeper_.Keep();
  if (takenFromFile || fileHoldsNumber)
    keeper_.Synced(sn.InitFile, keeper_.Area());
  else if (overFile)
    keeper_.Synced(sn.InitFile, *overFile);
  // Written in its turn: a number another copy moved the file on to since it was weighed is the
  // next one.
  return TakeNumbers(Taking(0, replaceUnusable));
}

void SerialNumberCommands::BuiltInNumbersEnded() { keeper_.Forget(); }

void SerialNumberCommands::NumberShown() { pane_.UpdateCheckSum(); }

bool SerialNumberCommands::ReserveOfflineNumbers(std::uint32_t quantity) {
  offline_.reset();
  if (!BuiltInOn(ws_.state.SnSettings) || keeper_.Area().empty()) return true;
  // Without a limit the project's numbers cannot be set apart: the file keeps the window's.
  const bool limited = quantity != offline::kNoQuantityLimit;
  SnTaken taken;
  if (!TakeNumbers(Taking(limited ? quantity : 0), &taken)) {
    ws_.Prompt().Ask(Msg(S_Hint), Txt(T_OfflineSnNotReserved, {fileError_}), PromptButtons::Ok, PromptIcon::Error);
    return false;
  }
  // The project is built from the area, its first number there; the window's next chip gets the
  // number after the block once the project is handed over.
  offline_ = OfflineBlock{quantity, std::move(taken.first), std::move(taken.next)};
  pane_.UpdateCheckSum();
  return true;
}

void SerialNumberCommands::OfflineProjectHandedOver(bool handedOver) {
  if (!offline_) return;
  const OfflineBlock block = *std::exchange(offline_, std::nullopt);
  const SnSettingsGroup& sn = ws_.state.SnSettings;
  const bool limited = block.quantity != offline::kNoQuantityLimit;
  if (!handedOver) {
    // Nothing numbers from the block: it goes back, unless another copy numbered since; then the
    // window moves past it all the same.
    if (limited && !sn.InitFile.empty() && !keeper_.GiveBack(sn.InitFile, block.first, nullptr) &&
        keeper_.Place(block.next))
      pane_.UpdateCheckSum();
    return;
  }
  if (!limited) {
    ws_.Prompt().Ask(Msg(S_Hint), Txt(T_OfflineSnShared, {SnNumberText(sn.Inc, block.first)}), PromptButtons::Ok,
                     PromptIcon::Warning);
    return;
  }
  if (keeper_.Place(block.next)) pane_.UpdateCheckSum();
  const std::string moved = Txt(T_OfflineSnMovedOn, {SnNumberText(sn.Inc, block.first), std::to_string(block.quantity),
                                                      SnNumberText(sn.Inc, keeper_.Area())});
  ws_.Prompt().Ask(Msg(S_Hint), moved, PromptButtons::Ok, PromptIcon::Information);
}

std::function<void()> SerialNumberCommands::KeepForCancel(const tgINCStruct& area) {
  CZoneBuffer& buffer = ws_.hexView.Buffer();
  std::optional<SnAreaBytes> place = SnAreaBytesOf(buffer, area);
  std::vector<std::uint8_t> bytes(place ? place->length : 0);
  if (place && !buffer.GetData(place->zone, place->offset, place->length, bytes.data())) place.reset();
  const std::optional<tgINCStruct> inc = buffer.IfINCOn() ? std::optional(buffer.GetINCStruct()) : std::nullopt;
  return [this, sn = ws_.state.SnSettings, inc, boxes = IncOptionsOf(ws_.dialogs.Records()), place, bytes] {
    ws_.state.SnSettings = sn;
    if (inc)
      (void)ws_.hexView.SetINCStruct(&*inc);
    else
      ws_.hexView.ClearINCStruct();
    CZoneBuffer& buffer = ws_.hexView.Buffer();
    if (place) {
      // The number's own write: the bytes were there before, past any lock.
      const CZoneBuffer::NumberWrite back(buffer);
      (void)buffer.SetData(place->zone, place->offset, place->length, bytes.data(), true);
    }
    // The number kept is the area's again; numbering that was off forgets the test's file.
    if (BuiltInOn(sn))
      keeper_.Keep();
    else
      keeper_.Forget();
    SetIncOptions(ws_.dialogs.Records(), boxes);
    MarkSnRanges();
    pane_.UpdateCheckSum();
  };
}

void SerialNumberCommands::SetIncOption(bool on) { ::fb::SetIncOption(ws_.dialogs.Records(), on); }

void SerialNumberCommands::MarkSnRanges() {
  THexEditCtrl& hex = ws_.hexView;
  hex.ClearSolidSection();
  const SnSettingsGroup& sn = ws_.state.SnSettings;
  if (sn.UseUserDll) {
    if (ws_.snPlugins.EnsureLoaded(sn.UserDllName)) ws_.snPlugins.MarkSnRanges(hex.Buffer());
    return;
  }
  if (!BuiltInOn(sn)) return;
  hex.AppendSolidSection(static_cast<int>(sn.Inc.Zone), sn.Inc.BgnAdr, sn.Inc.EndAdr, kSnFirstColour, kSnFrameColour);
}

bool SerialNumberCommands::GetSnDataBeforeProgramming(int chipNumber, bool show) {
  // A run calls the library the settings name, whatever was loaded last.
  if (!ws_.snPlugins.EnsureLoaded(ws_.state.SnSettings.UserDllName)) return false;
  if (!ws_.snPlugins.GetSnDataBeforeProgramming(ws_.hexView.Buffer(), chipNumber, show)) return false;
  pane_.UpdateCheckSum();
  return true;
}

bool SerialNumberCommands::DoSnAfterProgramming(int chipNumber, std::string& message) {
  message.clear();
  if (!ws_.snPlugins.EnsureLoaded(ws_.state.SnSettings.UserDllName)) return false;
  return ws_.snPlugins.DoSnAfterProgramming(chipNumber, message);
}

}  // namespace fb
