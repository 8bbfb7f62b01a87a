#include "fusebay/mainwindow/ui/features/serial_number_commands.h"

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/atomic_file.h"
#include "fusebay/common/colors.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/serial_number_hooks.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/ui/frm_auto_inc.h"

namespace fb {
namespace {

// The serial-number area's mark: a purple frame; the first colour is kept, not drawn.
constexpr TColor kSnFrameColour = clPurple;
constexpr TColor kSnFirstColour = RGBColor(0xE5, 0xE5, 0xE5);  // a plug-in's ranges take 0xE0E0E0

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
  bool WriteSnInitFile() override { return commands_.WriteSnInitFile(); }
  std::string SnInitFileError() override { return commands_.SnInitFileError(); }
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

 private:
  MainWorkspace& ws_;
  SerialNumberCommands& commands_;
  ChipPane& pane_;
  int beforeTests_ = 0, afterTests_ = 0;
};

class EngineServices : public ISerialNumberHooks {
 public:
  EngineServices(MainWorkspace& ws, SerialNumberCommands& commands) : ws_(ws), commands_(commands) {}
  bool UsesPlugin() const override {
    return SerialNumberSourceOf(ws_.state.SnSettings) == SerialNumberSource::Plugin;
  }
  bool BeforeProgramming(int chipNumber) override { return commands_.GetSnDataBeforeProgramming(chipNumber, false); }
  bool AfterProgramming(int chipNumber, std::string& message) override {
    return commands_.DoSnAfterProgramming(chipNumber, message);
  }
  ErrorCode SaveInitFile() override {
    // Serial numbers off: there is nothing to keep.
    if (!BuiltInOn(ws_.state.SnSettings)) return ec::Ok;
    return commands_.WriteSnInitFile() ? ec::Ok : ec::SnAfterProgram;
  }

 private:
  MainWorkspace& ws_;
  SerialNumberCommands& commands_;
};

}  // namespace

SerialNumberCommands::SerialNumberCommands(MainWorkspace& ws, ChipPane& pane)
    : ws_(ws),
      pane_(pane),
      dialogHost_(std::make_unique<DialogServices>(ws, *this, pane)),
      engineHooks_(std::make_unique<EngineServices>(ws, *this)) {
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
}

void SerialNumberCommands::menuAutoINCClick() {
  if (!ws_.chip) return;
  RememberedDialogs::Command command;
  command.record = foAutoInc;
  command.create = [this](QWidget* parent) { return std::make_unique<TfrmAutoInc>(DialogHost(), parent); };
  ws_.dialogs.Run(command);
}

bool SerialNumberCommands::WriteSnInitFile() {
  fileError_.clear();
  const SnSettingsGroup& sn = ws_.state.SnSettings;
  if (!BuiltInOn(sn)) return false;
  if (sn.InitFile.empty()) return true;
  return SaveSnInitFile(ws_.hexView.Buffer(), sn.Inc, sn.InitFile, &fileError_);
}

bool SerialNumberCommands::ReadSnInitFile() {
  fileError_.clear();
  const SnSettingsGroup& sn = ws_.state.SnSettings;
  if (!BuiltInOn(sn)) return false;
  if (sn.InitFile.empty()) return true;
  // What a save of the file, killed half-way, left beside it.
  (void)SweepStaleTemporaries(sn.InitFile);
  if (LoadSnInitFile(ws_.hexView.Buffer(), sn.Inc, sn.InitFile, &fileError_) == SnInitLoad::Failed) {
    ws_.Prompt().Ask("", fileError_, PromptButtons::Ok, PromptIcon::Error);
    return false;
  }
  return true;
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
