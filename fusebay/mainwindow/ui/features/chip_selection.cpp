#include "fusebay/mainwindow/ui/features/chip_selection.h"

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/chiptools/ui/frm_select.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/text.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {
namespace {

// Clears a flag however the scope is left.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

bool OpensAtSelection(std::uint8_t model) {
  return model == kModel3300U || model == kModelR8 || model == kModelR5 || model == kModelTinyvar;
}

}  // namespace

ChipSelection::ChipSelection(MainWorkspace& ws, ChipPane& pane) : ws_(ws), pane_(pane) {
  ws_.commands.Bind({"BtnSelect", "menuSelect"}, [this] { BtnSelectClick(); });
  ws_.dialogs.Register({{foSelect}, [this](QWidget* parent) {
                          return std::make_unique<TfrmSelect>(ws_.state.Folders, parent);
                        }});
}

int ChipSelection::SelectChip(const std::string& maker, const std::string& chip, bool chooseProgrammer) {
  if (!ws_.gui.OnGuiThread())
    return ws_.gui.Call<int>([=, this] { return SelectChip(maker, chip, chooseProgrammer); }, 0);
  CBasicInfo* info = ws_.chip.get();
  CBasicComm* comm = ws_.link.get();
  if (!info || !comm) return -1;
  if (selecting_) return NestedSelection(maker, chip);
  if (comm->ReselectingChip()) {
    // The link asks for the current chip again from inside an operation: only its algorithm is
    // sent. A whole selection would reset the buffer the operation is about to program.
    nestedDownload_.reset();
    return NestedSelection(maker, chip);
  }
  FlagScope running(selecting_);
  nestedDownload_.reset();

  ws_.hexView.SetReadOnly(false);
  ws_.SetEditorsLocked(false);
  std::string modelName;
  comm->GetProgrammerName(modelName);  // the model code it leaves decides the download below

  // The code tested below must belong to this load.
  CatalogError = ec::Ok;
  const bool loaded = info->LoadChip(chip, maker);
  if (!loaded) {
    if (CatalogError == ec::CatalogIndex) {
      ws_.Prompt().Ask(Msg(S_Hint), Msg(S_LIB_NotExist), PromptButtons::Ok, PromptIcon::Information);
      return -1;
    }
    info->LoadChip("", "");
  }
  fellBack_ = !loaded;
  // The chip on screen is the one the user chose, however it came (the browser, EPROM detection,
  // a project, the start's fallback): the commands that select the chip again select this one.
  ws_.state.ChipRequest.Manufactory = info->Maker;
  ws_.state.ChipRequest.ChipName = info->ChipName;

  ws_.ChipLoaded();
  LoadDefaultChipFile();
  MainState& state = ws_.state;
  PowerOnRangeFor(*info, state.PowerOnParameter.PowerOnLow, state.PowerOnParameter.PowerOnHigh);
  state.LastBufferStart.fill(0);
  state.LastFileStart.fill(0);
  ResetChipDefaults();
  comm->LoadChipParameters();
  const bool usable = SetUpProgrammer(chooseProgrammer, loaded);

  if (info->PinOffset > 0)
    ws_.Prompt().Ask(Msg(S_Hint), PinOffsetNotice(info->ChipName, info->PinOffset), PromptButtons::Ok,
                     PromptIcon::Information);
  ws_.ChipSettled();
  return usable || (state.ProjectState.OpeningProject && loaded) ? 1 : 0;
}

int ChipSelection::ReselectChip(const std::string& maker, const std::string& chip) {
  if (!ws_.gui.OnGuiThread())
    return ws_.gui.Call<int>([=, this] { return ReselectChip(maker, chip); }, 0);
  CBasicInfo* info = ws_.chip.get();
  CBasicComm* comm = ws_.link.get();
  if (!info || !comm || selecting_ || comm->ReselectingChip() || maker != info->Maker || chip != info->ChipName)
    return SelectChip(maker, chip, false);
  // The current chip, its record given back by the tool that borrowed it: the link and the
  // programmer are set up for it again, and the buffer, the project, the file and the remembered
  // states stay as the user left them. A whole selection would start them all afresh.
  FlagScope running(selecting_);
  nestedDownload_.reset();
  comm->LoadChipParameters();
  return SetUpProgrammer(false, true) ? 1 : 0;
}

bool ChipSelection::SetUpProgrammer(bool chooseProgrammer, bool loaded) {
  CBasicComm* comm = ws_.link.get();
  // Models that take the chip's algorithm at selection: the programmer is opened again and given it.
  // Selecting is the user's choice: with the programmer in use gone, another one may be taken.
  const std::uint8_t model = comm->ModelCode();
  const auto choice = chooseProgrammer ? CBasicComm::ProgrammerChoice::Choose : CBasicComm::ProgrammerChoice::Keep;
  bool opened = false;
  if (OpensAtSelection(model) && comm->OpenProgrammer(choice)) {
    opened = true;
    ErrorCode r = DownloadChipAlgorithm();
    if (nestedDownload_) r = *nestedDownload_;
    ws_.app.host->SetLinkStatus(r == ec::Ok);
    if (model == kModelTinyvar) {
      ws_.commands.SetOffered("menuTTLCMOS", false);
      ws_.commands.SetOffered("menuDetectEPROM", false);
    }
  }
  const bool usable = OpensAtSelection(model) ? opened : loaded;
  if (!usable) ws_.app.host->SetLinkStatus(false);
  return usable;
}

ErrorCode ChipSelection::DownloadChipAlgorithm() {
  CBasicComm& comm = *ws_.link;
  return comm.LoadAlgorithm(true, false, comm.ModelCode() != kModelTinyvar, std::string());
}

int ChipSelection::NestedSelection(const std::string& maker, const std::string& chip) {
  // The link asks for the chip being selected when it wants that chip's algorithm sent from
  // inside the selection; the download is all that is left to do for it.
  if (nestedDownload_ || maker != ws_.chip->Maker || chip != ws_.chip->ChipName) return 0;
  nestedDownload_ = DownloadChipAlgorithm();
  return *nestedDownload_ == ec::Ok ? 1 : 0;
}

void ChipSelection::ResetChipDefaults() {
  ws_.dialogs.InitFormOptions();
  MainState& state = ws_.state;
  state.OperationList = DefaultOperationList(*ws_.chip, state.ChipOptions.EraseBeforeID);
  PresetChipStates(ws_.dialogs.Records());
  // The settings dialog's checksum zones were reset with the records: the label follows them.
  pane_.UpdateCheckSum();
  state.BatchOperationList = state.OperationList;
}

void ChipSelection::LoadDefaultChipFile() {
  const CBasicInfo& info = *ws_.chip;
  if (info.DefaultFile.empty()) return;
  const int zone = DefaultFileZone(info.DefaultFileZone);
  if (zone < 0) return;
  // The catalogue's common folder, not the model's.
  std::optional<std::filesystem::path> file = ExistingProgramPath("Lib\\" + info.DefaultFile);
  if (!file) return;
  const tgZoneInfo& z = info.Zone[static_cast<std::size_t>(zone)];
  CDataFiles files(ws_.hexView.Buffer());
  const std::string name = file->filename().string();
  const bool hex = name.size() >= 4 && ToUpperAscii(name.substr(name.size() - 4)) == ".HEX";
  const auto length = static_cast<std::uint32_t>(z.Size), start = static_cast<std::uint32_t>(z.Begin);
  // A file that does not load leaves the zone as it was; nothing is reported.
  if (hex)
    files.LoadFromHexFile(zone, *file, 0, length, start, LOAD_ALL_Style, false);
  else
    files.LoadFromBinFile(zone, *file, 0, length, start, LOAD_ALL_Style);
  ws_.hexView.update();
}

void ChipSelection::BtnSelectClick() {
  if (selecting_ || !ws_.chip) return;
  if (ws_.ProjectRefuses()) return;
  if (!ExistingProgramPath(ws_.state.Folders.LibFolder + "Data.dvf")) {
    ws_.Prompt().Ask(Msg(S_Hint), Msg(S_LIB_NotExist), PromptButtons::Ok, PromptIcon::Information);
    return;
  }
  bool chosen = false;
  RememberedDialogs::Command command;
  command.record = foSelect;
  command.saveOnlyAccepted = true;
  command.create = [this](QWidget* parent) { return std::make_unique<TfrmSelect>(ws_.state.Folders, parent); };
  command.prepare = [this](QDialog& dialog) {
    auto& select = static_cast<TfrmSelect&>(dialog);
    select.SetCurrentChip(ws_.chip->Maker, ws_.chip->ChipName, ws_.chip->ChipType);
  };
  command.closed = [&](QDialog& dialog, int result) {
    if (result != QDialog::Accepted) return;
    auto& select = static_cast<TfrmSelect&>(dialog);
    ws_.state.ChipRequest.Manufactory = select.Maker();
    ws_.state.ChipRequest.ChipName = select.Device();
    chosen = true;
  };
  ws_.dialogs.Run(command);
  if (!chosen) return;

  // The selection rebuilds every record; the browser keeps its own through the copy.
  FormOptionSet& records = ws_.dialogs.Records();
  records[foSelectCopy] = records[foSelect];
  // A programmer plugged in since the last look shows up in the device menu.
  if (ws_.link && ws_.link->OpenedDevice() < 0 && rebuildDeviceMenu_) rebuildDeviceMenu_();
  if (SelectChip(ws_.state.ChipRequest.Manufactory, ws_.state.ChipRequest.ChipName) == -1) {
    ws_.window.close();
    return;
  }
  records[foSelect] = records[foSelectCopy];
  if (ws_.state.ChipOptions.NandWindowed)
    ws_.Prompt().Ask(Msg(S_Hint), Msg(S_NANDFLASH_INFO1) + "\n\r" + Msg(S_NANDFLASH_INFO2), PromptButtons::Ok,
                     PromptIcon::Information);
  pane_.ShowDownloadPins();
  if (chosenInBrowser_) chosenInBrowser_();
}

}  // namespace fb
