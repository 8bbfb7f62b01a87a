/*
 * Fits the window to the screen, encodes its picture as PNG in memory and hands the bytes to the
 * atomic writer, then reports the outcome in one line. The result is true only when encoding and
 * writing both succeed.
 */
#include "fusebay/common/ui/window_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/atomic_file.h"

namespace fb {

bool SaveWindowPicture(QWidget& window, const QString& file) {
  if (QScreen* screen = window.screen(); screen && window.size() != screen->availableSize())
    window.setGeometry(screen->availableGeometry());
  QByteArray png;
  QBuffer buffer(&png);
  std::string error;
  // The order matters: the file is not touched unless the picture was encoded first. Only the
  // writer fills error, so an earlier failure is reported without a reason.
  const bool ok = buffer.open(QIODevice::WriteOnly) && window.grab().save(&buffer, "PNG") &&
                  WriteFileAtomically(QFile::encodeName(file).toStdString(),
                                      reinterpret_cast<const std::uint8_t*>(png.constData()),
                                      static_cast<std::size_t>(png.size()), &error);
  if (ok) {
    // Said at once: whoever waits for the line reads a pipe, and the program ends soon after.
    std::fprintf(stdout, "screenshot: %s\n", qPrintable(file));
    std::fflush(stdout);
  } else
    std::fprintf(stderr, "cannot save screenshot %s%s%s\n", qPrintable(file), error.empty() ? "" : ": ",
                 error.c_str());
  return ok;
}

}  // namespace fb
