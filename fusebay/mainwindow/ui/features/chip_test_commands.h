#pragma once
// The chip tests of the main window: the test button and the chip menu's test entry (the SRAM
// test), the logic-chip test and the EPROM auto-detection, each a modal dialog on the current chip
// and the device link.

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

struct MainWorkspace;

class ChipTestCommands : public MainFeature {
 public:
  explicit ChipTestCommands(MainWorkspace& ws);

  void BtnTestClick();
  void menuTTLCMOSClick();
  void menuDetectEPROMClick();

 private:
  template <typename Dialog>
  void RunDialog();

  MainWorkspace& ws_;
};

}  // namespace fb
