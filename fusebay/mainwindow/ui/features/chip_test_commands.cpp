#include "fusebay/mainwindow/ui/features/chip_test_commands.h"

#include <exception>

#include "fusebay/chiptools/chip_test_kind.h"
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

void ChipTestCommands::Run(const std::function<void(const ChipTestHost&)>& test) {
  if (!ws_.chip || !ws_.link) return;
  const ChipTestHost host{&ws_.app, ws_.chip.get(), ws_.link.get()};
  try {
    test(host);
  } catch (const std::exception& e) {
    ws_.ShowException(e);
  }
  ws_.FocusBuffer();
}

template <typename Dialog>
void ChipTestCommands::RunDialog() {
  Run([this](const ChipTestHost& host) {
    Dialog dialog(host, &ws_.window);
    dialog.exec();
  });
}

void ChipTestCommands::BtnTestClick() {
  // A logic chip is tested against its vectors; the SRAM test says why it refuses any other chip
  // but an SRAM.
  if (ws_.chip && ChipTestOf(*ws_.chip) == ChipTestKind::Logic)
    Run([this](const ChipTestHost& host) { RunLogicChipTest(host, &ws_.window); });
  else
    RunDialog<TfrmTestSRAM>();
}

void ChipTestCommands::menuTTLCMOSClick() {
  Run([this](const ChipTestHost& host) { RunLogicTestList(host, &ws_.window); });
}

void ChipTestCommands::menuDetectEPROMClick() { RunDialog<TfrmDetectEPROM>(); }

}  // namespace fb
