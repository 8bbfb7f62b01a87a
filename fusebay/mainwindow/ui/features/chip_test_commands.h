#pragma once
// The chip tests of the main window: the test button and the chip menu's test entry (the chip's
// own test: the SRAM test, or a logic chip's vectors), the logic-chip test and the EPROM
// auto-detection, each modal on the current chip and the device link.

#include <functional>

#include "fusebay/chiptools/ui/chip_test_host.h"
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
  // A test on the current chip; an exception that escapes it is shown.
  void Run(const std::function<void(const ChipTestHost&)>& test);
  template <typename Dialog>
  void RunDialog();

  MainWorkspace& ws_;
};

}  // namespace fb
