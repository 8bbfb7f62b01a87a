#pragma once
// The hexadecimal address edits of the operation dialogs take only 0 to 9, A to F (a to f become
// capitals) and Backspace; any other key is refused.

class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class QObject;

namespace fb {

// For a key pressed in edit: true when the key has been dealt with (a digit inserted or a key
// refused), false when the edit is to handle it itself (Backspace, keys without text). Enter is
// the dialog's.
bool FilterAddressKey(QLineEdit& edit, const QKeyEvent& key);

// The same for the begin and end edits of a range, with their Enter: in begin it moves to end,
// in end it presses run (which does nothing while disabled or hidden, as during a run). False
// when watched is neither edit or the edit is to handle the key itself.
bool FilterRangeKey(QLineEdit& begin, QLineEdit& end, const QObject* watched, const QKeyEvent& key,
                    QAbstractButton& run);

}  // namespace fb
