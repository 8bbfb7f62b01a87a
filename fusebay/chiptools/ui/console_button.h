#pragma once
// The command buttons of the engineering console and its command-sequence window: picture
// buttons of one look, raised when idle and sunken while pressed, 68 x 25 unless the caption
// needs more room.

#include <QString>

class QWidget;

namespace fb {

class TEzRgnBtn;

TEzRgnBtn* ConsoleButton(QWidget* parent, const QString& caption, const char* name);

// Draws the button's pictures anew for its caption (after the caption changed).
void FitConsoleButton(TEzRgnBtn& button);
// Every console button of a window, after its captions changed language.
void FitConsoleButtons(QWidget& window);

}  // namespace fb
