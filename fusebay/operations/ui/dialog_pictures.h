#pragma once
// The erase dialog's wait animation, drawn rather than loaded; the sound switch is SoundPicture.

#include <QPixmap>

#include "fusebay/controls/ui/sound_picture.h"

namespace fb {

// 32 x 32 frame 0 to 3 of the wait animation: a ring of dots whose bright dot goes round, drawn in
// the grey of a disabled picture.
QPixmap WaitPicture(int frame);

}  // namespace fb
