#include "fusebay/mainwindow/ui/features/chip_test_commands.h"

#include <exception>

#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/chiptools/ui/frm_test_sram.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {

ChipTestCommands::ChipTestCommands(MainWorkspace& ws) : ws_(ws) {
  // Usable whenever they are offered: which of them show is the chip's and the model's business.
  // The chip menu's test entry runs the test button's test: a test-only chip offers both.
  ws_.commands.Bind({"BtnTest", "menuTest"}, [this] { BtnTestClick(); });
  ws_.commands.Bind({"menuTTLCMOS"}, [this] { menuTTLCMOSClick(); });
  ws_.commands.Bind({"menuDetectEPROM"}, [this] { menuDetectEPROMClick(); });
}

template <typename Dialog>
void ChipTestCommands::RunDialog() {
  if (!ws_.chip || !ws_.link) return;
  const ChipTestHost host{&ws_.app, ws_.chip.get(), ws_.link.get()};
  try {
    Dialog dialog(host, &ws_.window);
    dialog.exec();
  } catch (const std::exception& e) {
    ws_.ShowException(e);
  }
  ws_.FocusBuffer();
}

void ChipTestCommands::BtnTestClick() { RunDialog<TfrmTestSRAM>(); }
void ChipTestCommands::menuTTLCMOSClick() { RunDialog<TfrmSelectTTL>(); }
void ChipTestCommands::menuDetectEPROMClick() { RunDialog<TfrmDetectEPROM>(); }

}  // namespace fb
