#include "fusebay/common/file_source.h"

#include <sys/stat.h>

namespace fb::datafile {

CFileSource::~CFileSource() {
  if (file_) std::fclose(file_);
}

ErrorCode CFileSource::Open(const std::filesystem::path& file) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(file.c_str(), "rb");
  failed_ = false;
  size_ = 0;
  if (!file_) return ec::FileMissing;
  // A folder or a device is no data file: a device could be read for ever.
  struct stat st {};
  if (::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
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
