#pragma once
// The main window's small dialogs: system settings, the NAND programming window, protect and
// unprotect, firmware upgrade, the about box and the software-update page.

#include <QString>
#include <functional>
#include <memory>

#include "fusebay/mainwindow/ui/main_feature.h"

class QDialog;

namespace fb {

class ChipPane;
class ChipSelection;
struct MainWorkspace;

class SmallDialogCommands : public MainFeature {
 public:
  SmallDialogCommands(MainWorkspace& ws, ChipPane& chipPane, ChipSelection& selection);

  void menuSettingClick();
  void menuSetNandBuffClick();
  void BtnProtectClick();
  void BtnUnprotectClick();
  void menuUpgradeClick();
  void menuAboutClick();
  void menuUpdateClick();

  // The file whose date is the program's version (the executable unless set).
  void SetProgramFile(const QString& file) { programFile_ = file; }

 private:
  void RunProtect(bool protect);
  bool HexViewShown() const;

  MainWorkspace& ws_;
  ChipPane& chipPane_;
  ChipSelection& selection_;
  QString programFile_;
};

}  // namespace fb
