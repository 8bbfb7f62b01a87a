#pragma once
// The sound switch of the operation and test dialogs: a picture the user clicks.

#include <QPixmap>

namespace fb {

// 32 x 32: a loudspeaker with its sound waves, or crossed out.
QPixmap SoundPicture(bool on);

}  // namespace fb
