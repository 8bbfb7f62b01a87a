// Making a chip current: its record, the chip-information labels and the buffer's zones. The
// selection's further steps (operation buttons, file filters, default file, remembered dialog
// states, algorithm download) join here as they are built.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/paths.h"
#include "fusebay/common/text.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/mainwindow/file_date.h"
#include "fusebay/mainwindow/ui/frm_main.h"

namespace fb {
namespace {

bool IsConnectorAdapter(const std::string& adapter) {
  for (const char* key : {"IDC10_ICP900", "IDC10_ICP24", "IDC10_ICP25", "IDC10_ICP93", "IDC10_PSOC"})
    if (adapter == key) return true;
  return false;
}

// The algorithm file's name as the label shows it: without its extension, in capitals.
std::string AlgorithmStem(const std::string& file) {
  std::size_t dot = file.rfind('.');
  return ToUpperAscii(dot == std::string::npos ? file : file.substr(0, dot));
}

}  // namespace

int TfrmMain::SelectChip(const std::string& maker, const std::string& chip) {
  if (!OnGuiThread()) return CallOnGui<int>([=, this] { return SelectChip(maker, chip); }, 0);
  if (!info_) return -1;
  HexEditCtrl1->SetReadOnly(false);
  HexEditCtrl1->SetLocked(false);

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
  const bool fuseMap = info_->ChipType == "PLD/GAL" && info_->SpecialKey != "EPM3032A" &&
                       info_->SpecialKey != "MAXII_EPM570";
  HexEditCtrl1->setVisible(!fuseMap);
  BinEdit1->setVisible(fuseMap);
  MenuHead("hmenuEdit")->menuAction()->setVisible(!fuseMap);
  if (!fuseMap) ShowHexInfo();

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

  state_.PowerOnParameter.PowerOnLow = 0;
  state_.PowerOnParameter.PowerOnHigh = 0;
  state_.Folders.LastDataFile.clear();
  MenuItem("menuReLoad")->setEnabled(false);
  MenuItem("menuSetNandBuff")->setVisible(state_.ChipOptions.NandWindowed);
  for (QAction* a : ToolBar->actions())
    if (ToolBar->widgetForAction(a) == DownloadPins) a->setVisible(IsConnectorAdapter(info_->Adapter));
  return loaded ? 1 : 0;
}

void TfrmMain::ShowChipLabels() {
  const auto text = [](MsgId id) { return QString::fromStdString(Msg(id)); };
  lblDevice->setText(text(S_ChipName) + QString::fromStdString(info_->ChipName));
  lblManu->setText(text(S_Manu) + QString::fromStdString(info_->Maker));
  QString adapter = lblAdapter->text();
  int colon = adapter.indexOf(':');
  lblAdapter->setText((colon >= 0 ? adapter.left(colon + 1) : QString()) +
                      QString::fromStdString(state_.ChipOptions.AdapterName));
  auto file = ProgramPath(state_.Folders.BinFolder + info_->AlgorithmFile);
  std::string date = GetFileDateText(file ? *file : std::filesystem::path(), FileDateKind::LastWrite,
                                     false);
  lblAlgo->setText(text(S_Algo) + QString::fromStdString(AlgorithmStem(info_->AlgorithmFile)) + "[" +
                   QString::fromStdString(date) + "]");
  lblFile->setText(text(S_OpenFile) + "None.");
  for (QLabel* l : {lblDevice, lblManu, lblAdapter, lblAlgo, lblFile}) l->adjustSize();
}

void TfrmMain::ShowHexInfo() {
  HexEditCtrl1->ClearSolidSection();
  for (int k = 0; k < kZoneCount; ++k) HexEditCtrl1->SetTitle(k, info_->Zone[k].Name);
  std::string append;
  if (state_.ChipOptions.NANDFLASH && state_.ChipOptions.NandWindowed)
    append = Msg(S_REAL_CHIPSIZE) + std::to_string((state_.ChipOptions.NandRealEnd + 1ull) >> 20) +
             "M Bytes. " + Msg(S_APPEND_TITLE);
  HexEditCtrl1->SetTitle_Append(0, append);
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& zone = info_->Zone[k];
    TZoneOption option;
    option.Size = static_cast<std::uint32_t>(zone.Size);
    option.InitAdr = static_cast<std::uint32_t>(zone.Base);
    option.BytesPerRow = 16;
    option.InitValue = static_cast<std::uint32_t>(zone.InitMaskValue);
    option.InitBits = static_cast<std::uint32_t>(zone.InitBits);
    option.AdrWidth = 8;
    option.DeviceAdr = zone.Begin != 0;
    option.ZoneEnable = zone.Present;
    option.Style = zone.WordMode ? HEX_WORD_Style : HEX_BYTE_Style;
    HexEditCtrl1->AssignZone(k, &option);
  }
  HexEditCtrl1->InitBuff(-1, CLEAR_DEFAULT_Style);
  HexEditCtrl1->SetReadOnly(false);
  HexEditCtrl1->SetLocked(false);
}

}  // namespace fb
