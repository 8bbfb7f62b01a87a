#pragma once
// Enter presses the button the focus shows, in every window of a program: Fusebay, Vaultdesk, the
// chip plug-ins' forms and Qt's own boxes alike.
//
// A dialog names its default button (setDefault), which Enter in a field presses; every other
// button is made with autoDefault off, so that a button the user only passed over with Tab never
// becomes the one Enter presses. Qt hands Enter on such a button to the default button instead;
// this rule gives it to the button that has the focus.

class QCoreApplication;

namespace fb {

// Installs the rule on the application, which owns it; a second call changes nothing. Both
// programs call it when they make their application object, and the widget tests' main does.
void PressFocusedButtonOnEnter(QCoreApplication& app);

}  // namespace fb
