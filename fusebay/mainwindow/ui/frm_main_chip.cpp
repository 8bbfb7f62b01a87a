// Making a chip current: its record, everything the main window keeps per chip, the programmer's
// algorithm, and the chip-selection command.

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/chiptools/ui/frm_select.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/paths.h"
#include "fusebay/common/text.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/ui/frm_main.h"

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

void TfrmMain::BindChipCommands() {
  BtnSelect->setEnabled(true);
  connect(BtnSelect, &QToolButton::clicked, this, &TfrmMain::BtnSelectClick);
  QAction* select = MenuItem("menuSelect");
  select->setEnabled(true);
  connect(select, &QAction::triggered, this, &TfrmMain::BtnSelectClick);
  DownloadPins->setEnabled(true);
  connect(DownloadPins, &QToolButton::clicked, this, &TfrmMain::DownloadPinsClick);
}

int TfrmMain::SelectChip(const std::string& maker, const std::string& chip) {
  if (!OnGuiThread()) return CallOnGui<int>([=, this] { return SelectChip(maker, chip); }, 0);
  if (!info_ || !comm_) return -1;
  if (selecting_) return NestedSelection(maker, chip);
  if (comm_->ReselectingChip()) {
    // The link asks for the current chip again from inside an operation: only its algorithm is
    // sent. A whole selection would reset the buffer the operation is about to program.
    nestedDownload_.reset();
    return NestedSelection(maker, chip);
  }
  FlagScope running(selecting_);
  nestedDownload_.reset();

  HexEditCtrl1->SetReadOnly(false);
  HexEditCtrl1->SetLocked(false);
  std::string modelName;
  comm_->GetProgrammerName(modelName);  // the model code it leaves decides the download below

  // The code tested below must belong to this load.
  CatalogError = ec::Ok;
  const bool loaded = info_->LoadChip(chip, maker);
  if (!loaded) {
    if (CatalogError == ec::CatalogIndex) {
      ctx_.prompt->Ask(Msg(S_Hint), Msg(S_LIB_NotExist), PromptButtons::Ok, PromptIcon::Information);
      return -1;
    }
    info_->LoadChip("", "");
  }

  ShowChipLabels();
  const ChipRules& rules = info_->Rules;
  const bool fuseMap = rules.Pld() && !rules.Has(ChipRule::Epm3032a) && !rules.Has(ChipRule::MaxII);
  if (fuseMap) {
    ShowPldInfo();
    ShowFuseCount();
  } else {
    HexEditCtrl1->setVisible(true);
    BinEdit1->setVisible(false);
    ShowHexInfo();
    ShowChipSize();
  }
  MenuHead("hmenuEdit")->menuAction()->setVisible(!fuseMap);

  SnSettingsGroup& sn = state_.SnSettings;
  sn.Exist = false;
  sn.UseUserDll = false;
  sn.UserDllName.clear();
  // Off means off: the previous chip's area must not go on counting.
  HexEditCtrl1->ClearINCStruct();

  ProjectStateGroup& project = state_.ProjectState;
  project.ProjectPassword.clear();
  project.ProjectDescription.clear();
  project.ProtectMode = false;
  project.BufferHidden = false;
  project.UseExternData = false;
  HexEditCtrl1->DisableVScroll(false);
  project.ProjectOpen = false;
  project.ProjectPath.clear();
  project.ProjectName.clear();
  MenuItem("menuProjectOption")->setEnabled(false);
  MenuItem("menuCloseProject")->setEnabled(false);

  SetFileFilters();
  UpdateOperationButtons();
  LoadDefaultChipFile();
  PowerOnRangeFor(*info_, state_.PowerOnParameter.PowerOnLow, state_.PowerOnParameter.PowerOnHigh);
  state_.LastBufferStart.fill(0);
  state_.LastFileStart.fill(0);
  ResetChipDefaults();
  comm_->LoadChipParameters();

  // Models that take the chip's algorithm at selection: the programmer is opened again and given it.
  const std::uint8_t model = comm_->ModelCode;
  bool opened = false;
  if (OpensAtSelection(model) && comm_->OpenProgrammer()) {
    opened = true;
    ErrorCode r = DownloadChipAlgorithm();
    if (nestedDownload_) r = *nestedDownload_;
    SetLinkStatus(r == ec::Ok);
    if (model == kModelTinyvar) {
      MenuItem("menuTTLCMOS")->setVisible(false);
      MenuItem("menuDetectEPROM")->setVisible(false);
    }
  }
  const bool usable = OpensAtSelection(model) ? opened : loaded;
  if (!usable) SetLinkStatus(false);

  if (info_->PinOffset > 0)
    ctx_.prompt->Ask(Msg(S_Hint), PinOffsetNotice(info_->ChipName, info_->PinOffset), PromptButtons::Ok,
                     PromptIcon::Information);

  state_.Folders.LastDataFile.clear();
  project.ProjectPath.clear();
  MenuItem("menuReLoad")->setEnabled(false);
  MenuItem("menuAutoProgram")->setVisible(state_.ModelFlags.AutoProgramMenu && info_->Rules.family != ChipFamily::Lpc900 &&
                                          !state_.ChipOptions.EraseBeforeID && info_->IdCount > 0);
  MenuItem("menuSetNandBuff")->setVisible(state_.ChipOptions.NandWindowed);
  SetDownloadPinsVisible(ConnectorInterfaceType(info_->Adapter) > 0);
  return usable || (project.OpeningProject && loaded) ? 1 : 0;
}

ErrorCode TfrmMain::DownloadChipAlgorithm() {
  return comm_->LoadAlgorithm(true, false, comm_->ModelCode != kModelTinyvar, std::string());
}

int TfrmMain::NestedSelection(const std::string& maker, const std::string& chip) {
  // The link asks for the chip being selected when it wants that chip's algorithm sent from
  // inside the selection; the download is all that is left to do for it.
  if (nestedDownload_ || maker != info_->Maker || chip != info_->ChipName) return 0;
  nestedDownload_ = DownloadChipAlgorithm();
  return *nestedDownload_ == ec::Ok ? 1 : 0;
}

void TfrmMain::ResetChipDefaults() {
  InitFormOptions();
  state_.OperationList = DefaultOperationList(*info_, state_.ChipOptions.EraseBeforeID);
  PresetChipStates(FormOptions);
  state_.BatchOperationList = state_.OperationList;
}

void TfrmMain::LoadDefaultChipFile() {
  if (info_->DefaultFile.empty()) return;
  const int zone = DefaultFileZone(info_->DefaultFileZone);
  if (zone < 0) return;
  // The catalogue's common folder, not the model's.
  std::optional<std::filesystem::path> file = ExistingProgramPath("Lib\\" + info_->DefaultFile);
  if (!file) return;
  const tgZoneInfo& z = info_->Zone[static_cast<std::size_t>(zone)];
  CDataFiles files(HexEditCtrl1->Buffer());
  const std::string name = file->filename().string();
  const bool hex = name.size() >= 4 && ToUpperAscii(name.substr(name.size() - 4)) == ".HEX";
  const auto length = static_cast<std::uint32_t>(z.Size), start = static_cast<std::uint32_t>(z.Begin);
  // A file that does not load leaves the zone as it was; nothing is reported.
  if (hex)
    files.LoadFromHexFile(zone, *file, 0, length, start, LOAD_ALL_Style, false);
  else
    files.LoadFromBinFile(zone, *file, 0, length, start, LOAD_ALL_Style);
  HexEditCtrl1->update();
}

void TfrmMain::SetFileFilters() {
  const FileFilters filters = FileFiltersFor(*info_);
  OpenDialogFilter = filters.open;
  SaveDialogFilter = filters.save;
}

bool TfrmMain::IsProjectLocked() {
  const bool locked = state_.ProjectState.ProtectMode;
  if (locked) ctx_.prompt->Ask(Msg(S_Hint), Msg(S_ProjectReadonly), PromptButtons::Ok, PromptIcon::Information);
  return locked;
}

bool TfrmMain::IsBufferHidden() {
  const bool hidden = state_.ProjectState.BufferHidden;
  if (hidden) ctx_.prompt->Ask(Msg(S_Hint), Msg(S_ProjectReadonly), PromptButtons::Ok, PromptIcon::Information);
  return hidden;
}

void TfrmMain::BtnSelectClick() {
  if (selecting_ || !info_) return;
  if (IsProjectLocked() || IsBufferHidden()) return;
  if (!ExistingProgramPath(state_.Folders.LibFolder + "Data.dvf")) {
    ctx_.prompt->Ask(Msg(S_Hint), Msg(S_LIB_NotExist), PromptButtons::Ok, PromptIcon::Information);
    return;
  }
  bool chosen = false;
  DialogCommand command;
  command.record = foSelect;
  command.saveOnlyAccepted = true;
  command.create = [this](QWidget* parent) { return std::make_unique<TfrmSelect>(state_.Folders, parent); };
  command.prepare = [this](QDialog& dialog) {
    auto& select = static_cast<TfrmSelect&>(dialog);
    select.strMaker = info_->Maker;
    select.strDevice = info_->ChipName;
    select.strType = info_->ChipType;
  };
  command.closed = [&](QDialog& dialog, int result) {
    if (result != QDialog::Accepted) return;
    auto& select = static_cast<TfrmSelect&>(dialog);
    state_.ChipRequest.Manufactory = select.strMaker;
    state_.ChipRequest.ChipName = select.strDevice;
    chosen = true;
  };
  RunDialogCommand(command);
  if (!chosen) return;

  // The selection rebuilds every record; the browser keeps its own through the copy.
  FormOptions[foSelectCopy] = FormOptions[foSelect];
  if (SelectChip(state_.ChipRequest.Manufactory, state_.ChipRequest.ChipName) == -1) {
    close();
    return;
  }
  FormOptions[foSelect] = FormOptions[foSelectCopy];
  if (state_.ChipOptions.NandWindowed)
    ctx_.prompt->Ask(Msg(S_Hint), Msg(S_NANDFLASH_INFO1) + "\n\r" + Msg(S_NANDFLASH_INFO2), PromptButtons::Ok,
                     PromptIcon::Information);
  ShowDownloadPins();
}

}  // namespace fb
