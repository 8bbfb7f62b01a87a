#pragma once
// The chip tests of the main window: the test button (the SRAM test), the logic-chip test and the
// EPROM auto-detection, each a modal dialog on the current chip and the device link.

namespace fb {

class TfrmMain;

void BindChipTestCommands(TfrmMain& window);

}  // namespace fb
