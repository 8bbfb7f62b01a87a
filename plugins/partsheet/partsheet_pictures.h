#pragma once
// The note library's two pictures, drawn here: the 48-pin socket with the data and ground pins
// of a one-wire chip marked, and the jumper grid of the EMC adapter.

#include <QPixmap>

namespace fb::partsheet {

inline constexpr int kSocketPictureWidth = 249;
inline constexpr int kSocketPictureHeight = 369;
inline constexpr int kAdapterPictureWidth = 281;
inline constexpr int kAdapterPictureHeight = 217;

// Pins 1..24 down the left side, 25..48 up the right; red arrows at pin 23 (DATA) and 24 (GND).
QPixmap SocketPicture();
// Rows of jumper pairs between the I/O and the PRG column, one row per adapter setting.
QPixmap AdapterPicture();

}  // namespace fb::partsheet
