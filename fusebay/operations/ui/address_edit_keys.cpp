/*
 * Keeps address edits to hexadecimal capitals. FilterRangeKey picks the edit and takes Enter, then
 * passes other keys to FilterAddressKey; the result tells the calling event filter whether to
 * swallow the key.
 */
#include "fusebay/operations/ui/address_edit_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

namespace fb {

bool FilterAddressKey(QLineEdit& edit, const QKeyEvent& key) {
  if (key.key() == Qt::Key_Backspace) return false;
  const QString text = key.text();
  // Tab, Escape and most Ctrl combinations carry no printable character, so they go on to the
  // edit.
  if (text.size() != 1 || !text[0].isPrint()) return false;
  const QChar c = text[0].toUpper();
  // insert replaces a selection and respects the maximum length, as ordinary typing does.
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) edit.insert(QString(c));
  return true;
}

bool FilterRangeKey(QLineEdit& begin, QLineEdit& end, const QObject* watched, const QKeyEvent& key,
                    QAbstractButton& run) {
  if (watched != &begin && watched != &end) return false;
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
    if (watched == &begin)
      end.setFocus();
    else if (!run.isHidden())
      run.click();
    return true;
  }
  return FilterAddressKey(watched == &begin ? begin : end, key);
}

}  // namespace fb
