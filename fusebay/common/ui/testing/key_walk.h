#pragma once
// The keyboard walk of a window, as a user without a mouse goes through it: Tab from the control
// the window opened with, all the way round; then Enter and Escape on every button Tab reached.

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace fb::testing {

struct KeyWalk {
  // The controls Tab stopped at, in order, from the one the window opened with.
  std::vector<QWidget*> stops;
  // The push and tool buttons among them.
  std::vector<QWidget*> buttons;
  // Each fault in a line: a stop the user cannot see (hidden, outside the window, clipped away),
  // a control the user sees and may use that Tab never reaches, a control Tab does not leave,
  // Enter on a button that pressed another one or none, Escape that did not reach the window.
  std::vector<std::string> faults;
};

// Walks window (shown, and made the active window here). Before Enter is pressed, the actions of
// every push and tool button are cut off, so that a press is only counted: nothing runs, and the
// window stays open with buttons that no longer act. Escape is held back where it reaches the
// window; the caller presses it for real to see what it does.
KeyWalk WalkWithKeys(QWidget& window);

// A control's name for a fault line: "objectName (class)".
std::string ControlName(const QWidget& control);

// The mnemonic letters that two visible controls of the window share ("E: BtnStop, BtnClose"),
// buttons, check boxes, radio buttons, labels with a buddy and group-box titles counted.
std::vector<std::string> SharedMnemonics(QWidget& window);

}  // namespace fb::testing
