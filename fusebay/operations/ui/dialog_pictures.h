#pragma once
// The operation dialogs' small pictures, drawn rather than loaded: the sound switch and the
// frames of the erase dialog's wait animation.

#include <QPixmap>

namespace fb {

// 32 x 32: a loudspeaker with its sound waves (on), or crossed out (off).
QPixmap BeepPicture(bool on);
// 32 x 32 frame 0 to 3 of the wait animation: a ring of dots whose bright dot goes round, drawn in
// the grey of a disabled picture.
QPixmap WaitPicture(int frame);

}  // namespace fb
