/*
 * Runs the modal test console on the current chip and device link. The menu command is bound in
 * either mode, but the chords that reveal it exist only in engineering mode, and the command
 * checks the mode again when it runs.
 */
#include "fusebay/mainwindow/ui/features/engineering_console.h"

#include <QKeySequence>
#include <QShortcut>
#include <exception>

#include "fusebay/chiptools/ui/frm_combine.h"
#include "fusebay/chiptools/ui/frm_test.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {

EngineeringConsole::EngineeringConsole(MainWorkspace& ws, bool engineering)
    : ws_(ws), engineering_(engineering), combine_(std::make_unique<TfrmCombine>(ws.app, &ws.window)) {
  ws_.commands.Bind({"menuTestP"}, [this] { menuTestPClick(); });
  // Raw access to the programmer's controller is never a key chord away in normal use.
  if (!engineering_) return;
  for (const QKeySequence& chord : {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T),
                                    QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F5)}) {
    // The window owns the shortcut while its handler captures this object, so the feature must
    // live as long as the chords can fire.
    auto* shortcut = new QShortcut(chord, &ws_.window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &ws_.window, [this] { RevealMenu(); });
  }
}

EngineeringConsole::~EngineeringConsole() {
  combine_->close();
}

void EngineeringConsole::RevealMenu() {
  if (!engineering_) return;
  ws_.commands.SetOffered("N34", true);
  ws_.commands.SetOffered("menuTestP", true);
}

void EngineeringConsole::menuTestPClick() {
  if (!engineering_ || !ws_.chip || !ws_.link) return;
  const ChipTestHost host{&ws_.app, ws_.chip.get(), ws_.link.get()};
  // The console is already destroyed when the handler shows an exception, and the focus returns to
  // the buffer either way.
  try {
    TfrmTest console(host, combine_.get(), &ws_.window);
    console.exec();
  } catch (const std::exception& e) {
    ws_.ShowException(e);
  }
  ws_.FocusBuffer();
}

}  // namespace fb
