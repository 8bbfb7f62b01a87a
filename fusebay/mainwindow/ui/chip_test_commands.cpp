/*
 * Ties a button and two menu items to one template that runs their dialog modally with the
 * window's chip data and link, then gives the focus back to the buffer.
 */
#include "fusebay/mainwindow/ui/chip_test_commands.h"

#include <QAction>
#include <QToolButton>
#include <exception>

#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/chiptools/ui/frm_test_sram.h"
#include "fusebay/mainwindow/ui/frm_main.h"

namespace fb {

namespace {

template <typename Dialog>
void RunChipTest(TfrmMain& w) {
  // Without chip data or link the command does nothing.
  if (!w.pBasicInfo() || !w.pBasicComm()) return;
  const ChipTestHost host{&w.Context(), w.pBasicInfo(), w.pBasicComm()};
  {
    // The inner block destroys the dialog before FocusBuffer runs.
    Dialog dialog(host, &w);
    dialog.exec();
  }
  w.FocusBuffer();
}

}  // namespace

void BindChipTestCommands(TfrmMain& w) {
  QObject::connect(w.BtnTest, &QToolButton::clicked, &w, [&w] { RunChipTest<TfrmTestSRAM>(w); });
  QObject::connect(w.MenuItem("menuTTLCMOS"), &QAction::triggered, &w, [&w] { RunChipTest<TfrmSelectTTL>(w); });
  QObject::connect(w.MenuItem("menuDetectEPROM"), &QAction::triggered, &w, [&w] { RunChipTest<TfrmDetectEPROM>(w); });
}

}  // namespace fb
