#pragma once
// A picture of a program's main window for a screenshot run (--screenshot FILE): Fusebay and
// Vaultdesk save theirs alike.

#include <QString>

class QWidget;

namespace fb {

// Gives the window the screen (nothing maximises it without a window manager), saves it as PNG
// under file and says so on standard output, or why not on standard error. The name comes from
// the command line: the file is written by the atomic writer, never through what the name holds.
bool SaveWindowPicture(QWidget& window, const QString& file);

}  // namespace fb
