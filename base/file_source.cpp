#include "base/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/disk_names.h"

namespace fb::datafile {

CFileSource::~CFileSource() {
  if (file_) std::fclose(file_);
}

ErrorCode CFileSource::Open(const std::filesystem::path& file) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  failed_ = false;
  size_ = 0;
  // Opened without waiting, and looked at before anything is read: a FIFO would wait for a
  // writer, a device could be read for ever, a folder is no data file.
  const int fd = ::open(OnDiskPath(file).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ec::FileMissing;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      !(file_ = ::fdopen(fd, "rb"))) {
    ::close(fd);
    return ec::FileMissing;
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  // The readers ask for large pieces; a second buffer in between would only copy them.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return ec::Ok;
}

bool CFileSource::Seek(std::uint64_t offset) {
  if (!file_ || failed_) return false;
  if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) failed_ = true;
  return !failed_;
}

std::size_t CFileSource::Read(std::uint8_t* out, std::size_t count) {
  if (!file_ || failed_ || count == 0) return 0;
  std::size_t got = std::fread(out, 1, count, file_);
  if (got < count && std::ferror(file_)) failed_ = true;
  if (meter_ && *meter_ && got) (*meter_)(got);
  return got;
}

}  // namespace fb::datafile
