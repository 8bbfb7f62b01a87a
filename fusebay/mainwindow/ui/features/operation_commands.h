#pragma once
// The operation commands of the main window: the left pane's operation buttons (which the chip
// offers, stacked in order) and their menu items, each command's checks, and the dialog that fits
// the current chip, opened in its mode with its remembered states. A dialog joins by registering
// under the route it serves; commands whose dialog for the chip is not registered are offered but
// not usable.

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/operations/ui/frm_program.h"

class QBoxLayout;
class QToolButton;

namespace fb {

struct ButtonMetrics;
struct MainWorkspace;
class SerialNumberCommands;

// The left pane (pnl1) and its command buttons, as the form builder made them.
struct OperationButtons {
  QWidget& pane;
  QToolButton &BtnSelect, &BtnConfig, &BtnBlank, &BtnRead, &BtnProgram, &BtnVerify, &BtnErase, &BtnTest, &BtnBatch,
      &BtnProtect, &BtnUnprotect;
};

class OperationCommands : public MainFeature {
 public:
  OperationCommands(MainWorkspace& ws, SerialNumberCommands& serialNumbers, OperationButtons buttons);

  // The buttons and menu items the chip offers.
  void ChipLoaded() override;
  // The menu items that follow the chip's parameters.
  void ChipSettled() override;
  // The buttons and items a model offers (batch, offline projects) follow it.
  void ModelChanged() override { ChipLoaded(); }

  // The command's pre-checks and its dialog for the current chip: created, given its mode,
  // restored, shown modally, saved, deleted. False when the chip's dialog for it does not exist
  // (yet) or a pre-check stopped it.
  bool Run(OperationCommand command);

  // How an operation dialog is made; prepare runs after the restore when the route asks for it
  // (the read dialog shows its mode). A plug-in path gives run instead of a dialog.
  struct DialogEntry {
    std::function<std::unique_ptr<QDialog>(QWidget* parent)> create;
    std::function<void(QDialog&)> prepare;
    std::function<void()> run;
  };
  void RegisterDialog(OperationDialog dialog, DialogEntry entry);
  bool HasDialog(OperationDialog dialog) const { return dialogs_.contains(dialog); }

  // What the program dialog works with.
  ProgramDialogHost ProgramHost();
  // Where the operation dialogs get the chip's configuration items (none until set).
  void SetConfigItems(std::function<std::vector<ConfigParameterItem>()> items) { configItems_ = std::move(items); }
  // The chip's configuration items as the operation dialogs offer them, in their order.
  std::vector<ConfigParameterItem> ConfigItems() const {
    return configItems_ ? configItems_() : std::vector<ConfigParameterItem>{};
  }
  // The operation-list dialog the program dialogs open from their setup button.
  using OperationSetup = std::function<bool(QWidget* parent, const std::string& caption)>;
  void SetOperationSetup(OperationSetup setup) { operationSetup_ = std::move(setup); }

  // Stacks the visible operation buttons of the left pane by the screen's metrics.
  void LayoutOperationButtons();
  // A flat button can keep its hot look after the mouse has left it; draws such buttons plain.
  void ClearStaleHover();

 private:
  // Each command's buttons and menu items are usable when the current chip's dialog exists.
  void UpdateUsable();
  // The automatic-program warning; true when the user goes on.
  bool ConfirmAutoProgram();

  MainWorkspace& ws_;
  SerialNumberCommands& serialNumbers_;
  OperationButtons buttons_;
  QBoxLayout& buttonStack_;
  std::map<OperationDialog, DialogEntry> dialogs_;
  OperationSetup operationSetup_;
  bool oneTouchOffered_ = false;
  std::function<std::vector<ConfigParameterItem>()> configItems_;
};

}  // namespace fb
