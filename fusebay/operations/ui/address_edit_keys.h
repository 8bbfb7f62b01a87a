#pragma once
// The hexadecimal address edits of the operation dialogs take only 0 to 9, A to F (a to f become
// capitals) and Backspace; any other key is refused.

class QKeyEvent;
class QLineEdit;

namespace fb {

// For a key pressed in edit: true when the key has been dealt with (a digit inserted or a key
// refused), false when the edit is to handle it itself (Backspace, keys without text). Enter is
// the dialog's.
bool FilterAddressKey(QLineEdit& edit, const QKeyEvent& key);

}  // namespace fb
