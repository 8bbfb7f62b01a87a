/*
 * Reads a file's timestamp with statx, which can also report a creation time, and formats it as a
 * local date.
 */
#include "fusebay/mainwindow/file_date.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "base/disk_names.h"

namespace fb {

std::string GetFileDateText(const std::filesystem::path& file, FileDateKind which, bool dotted) {
  // The current time stays in place when statx fails, whatever the cause.
  std::time_t when = std::time(nullptr);
  struct statx sx {};
  if (::statx(AT_FDCWD, OnDiskPath(file).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    switch (which) {
      case FileDateKind::Creation:
        // The call can succeed without a creation time; the returned mask tells whether stx_btime
        // was filled in.
        when = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
        break;
      case FileDateKind::LastWrite: when = sx.stx_mtime.tv_sec; break;
      case FileDateKind::LastAccess: when = sx.stx_atime.tv_sec; break;
    }
  }
  std::tm local{};
  localtime_r(&when, &local);
  char text[48];
  if (dotted)
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
  else
    std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_year % 100, local.tm_mon + 1,
                  local.tm_mday);
  return text;
}

}  // namespace fb
