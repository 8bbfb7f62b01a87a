#pragma once
// The zone title buttons' pictures, drawn by the program itself: an opening folder for "open a
// file into the zone" and a disk for "save the zone", and their greyed form.

#include <QPixmap>

namespace fb {

inline constexpr int kZonePictureSide = 16;

QPixmap MakeOpenPicture(int side = kZonePictureSide);
QPixmap MakeSavePicture(int side = kZonePictureSide);
// The same picture in light greys, alpha kept.
QPixmap GreyPicture(const QPixmap& picture);

}  // namespace fb
