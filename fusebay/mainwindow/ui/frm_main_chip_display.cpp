// Showing the current chip: the chip-information labels, the buffer editor's zones or fuse rows,
// the size text, the operation buttons and menu items the chip offers, and the connector pin-out.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/paths.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/file_date.h"
#include "fusebay/mainwindow/ui/fm_tiny_interface.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/fuse_map_editing.h"

namespace fb {

// Puts the selected chip on screen. Everything is read from the chip record info_ and from state_,
// and info_ is dereferenced without a test, so a chip must be selected before these methods run. A
// chip is shown either as zones in HexEditCtrl1 or as fuse rows in BinEdit1, and lblSize takes a
// size or a fuse count to match. Which operations are offered is worked out elsewhere as a plan;
// the code here only applies it to buttons and menu items.
void TfrmMain::ShowChipLabels() {
  const auto text = [](MsgId id) { return QString::fromStdString(Msg(id)); };
  lblDevice->setText(text(S_ChipName) + QString::fromStdString(info_->ChipName));
  lblManu->setText(text(S_Manu) + QString::fromStdString(info_->Maker));
  QString adapter = lblAdapter->text();
  int colon = adapter.indexOf(':');
  // The label keeps its own caption up to the first colon, and only what follows is replaced:
  // "Adapter:DIP40" with the new name PLCC44 becomes "Adapter:PLCC44". Without a colon the whole
  // text is replaced.
  lblAdapter->setText((colon >= 0 ? adapter.left(colon + 1) : QString()) +
                      QString::fromStdString(state_.ChipOptions.AdapterName));
  auto file = ProgramPath(state_.Folders.BinFolder + info_->AlgorithmFile);
  std::string date = GetFileDateText(file ? *file : std::filesystem::path(), FileDateKind::LastWrite, false);
  lblAlgo->setText(text(S_Algo) + QString::fromStdString(AlgorithmStem(info_->AlgorithmFile)) + "[" +
                   QString::fromStdString(date) + "]");
  lblFile->setText(text(S_OpenFile) + "None.");
  for (QLabel* l : {lblDevice, lblManu, lblAdapter, lblAlgo, lblFile}) l->adjustSize();
}

// The zones are assigned before InitBuff runs, so the buffer is initialised with the new chip's
// layout and not the previous one's. Showing a chip therefore also resets the buffer.
void TfrmMain::ShowHexInfo() {
  HexEditCtrl1->ClearSolidSection();
  for (int k = 0; k < kZoneCount; ++k) HexEditCtrl1->SetTitle(k, info_->Zone[static_cast<std::size_t>(k)].Name);
  std::string append;
  // NandRealEnd is the last address, hence the + 1: 0x07FFFFFF gives 0x08000000, shifted by 20 is
  // 128, shown as "128M Bytes. ". The 1ull makes the sum 64 bits wide, so an end of 0xFFFFFFFF
  // gives 4096 and does not wrap to 0.
  if (state_.ChipOptions.NANDFLASH && state_.ChipOptions.NandWindowed)
    append = Msg(S_REAL_CHIPSIZE) + std::to_string((state_.ChipOptions.NandRealEnd + 1ull) >> 20) + "M Bytes. " +
             Msg(S_APPEND_TITLE);
  // Set even when empty, so a note left by a previous NAND chip is replaced.
  HexEditCtrl1->SetTitle_Append(0, append);
  // Zones the chip lacks are assigned too, with ZoneEnable false, so no slot keeps the settings of
  // the chip before.
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& zone = info_->Zone[static_cast<std::size_t>(k)];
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
  // Lifts what menuLockBuffClick or SetProjectProtection may have set on the control, so the new
  // chip's buffer starts editable.
  HexEditCtrl1->SetReadOnly(false);
  HexEditCtrl1->SetLocked(false);
}

// Hiding HexEditCtrl1 does more than swap the view: BtnEditClick and menuLockBuffClick test
// whether it is hidden to choose the editor they act on.
void TfrmMain::ShowPldInfo() {
  HexEditCtrl1->setVisible(false);
  BinEdit1->setVisible(true);
  // A chip without a known map keeps the rows of the PLD chip shown before it.
  if (std::optional<std::vector<int>> rows = FuseGeometry(info_->Rules.fuseMap)) PldFuseRows = std::move(*rows);
  fuseMap_->ShowChip(*info_);
}

void TfrmMain::ShowChipSize() { lblSize->setText(QString::fromStdString(ChipSizeText(*info_))); lblSize->adjustSize(); }

void TfrmMain::ShowFuseCount() { lblSize->setText(QString::fromStdString(FuseCountText(*info_))); lblSize->adjustSize(); }

// The layout comes last because it depends on which buttons the plan has just shown or hidden.
void TfrmMain::UpdateOperationButtons() {
  const OperationButtonPlan p = PlanOperationButtons(*info_, state_.ModelFlags);
  const std::pair<QToolButton*, bool> buttons[] = {
      {BtnConfig, p.BtnConfig}, {BtnBlank, p.BtnBlank},   {BtnRead, p.BtnRead},
      {BtnProgram, p.BtnProgram}, {BtnVerify, p.BtnVerify}, {BtnErase, p.BtnErase},
      {BtnTest, p.BtnTest},     {BtnBatch, p.BtnBatch},   {BtnProtect, p.BtnProtect},
      {BtnUnprotect, p.BtnUnprotect},
  };
  BtnSelect->setVisible(true);
  for (auto [button, visible] : buttons) button->setVisible(visible);
  const std::pair<const char*, bool> items[] = {
      {"menuSelect", true},         {"menuConfig", p.menuConfig},   {"menuBlank", p.menuBlank},
      {"menuRead", p.menuRead},     {"menuProgram", p.menuProgram}, {"menuVerify", p.menuVerify},
      {"menuErase", p.menuErase},   {"menuTest", p.menuTest},       {"menuBatchProgram", p.menuBatchProgram},
      {"menuOfflineProjectSave", p.menuOfflineProjectSave},
  };
  for (auto [name, visible] : items) MenuItem(name)->setVisible(visible);
  oneTouchOffered_ = p.oneTouchEnabled;
  UpdateOperationCommands();
  LayoutOperationButtons();
}

// exec() blocks until the user closes the pin-out, so the tool bar entry changes only afterwards.
// A type of 0 or less opens no dialog and hides the entry.
void TfrmMain::ShowDownloadPins() {
  const int type = ConnectorInterfaceType(info_->Adapter);
  if (type > 0) {
    TfmTinyInterface pins(this);
    pins.InterfaceType = static_cast<std::uint32_t>(type);
    pins.Adapter = info_->Adapter;
    pins.exec();
  }
  SetDownloadPinsVisible(type > 0);
}

// A widget placed in a QToolBar is shown and hidden through the action that wraps it, not by its
// own setVisible, so the action is looked up first.
void TfrmMain::SetDownloadPinsVisible(bool visible) {
  for (QAction* a : ToolBar->actions())
    if (ToolBar->widgetForAction(a) == DownloadPins) a->setVisible(visible);
}

}  // namespace fb
