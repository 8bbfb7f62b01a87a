/*
 * Builds a file's new content in a temporary file beside it and renames that over the target.
 * Open, any number of Write calls and Commit run in that order on one descriptor. The first
 * failure closes and removes the temporary file and makes later calls fail, so callers may check
 * only Commit. The destructor does the same cleanup for a writer that was never committed.
 */
#include "fusebay/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace fb {

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Fail(const std::string& what, int err) {
  // Only the first failure's text is kept, so Commit reports the original cause.
  if (!failed_) error_ = what + ": " + std::strerror(err);
  failed_ = true;
  Abandon();
  return false;
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    temp_.clear();
  }
}

bool AtomicFileWriter::Open(std::string* error) {
  if (fd_ >= 0 || failed_) {
    if (error) *error = failed_ ? error_ : "already open";
    return false;
  }
  bool ok = true;
  if (path_.empty() || !path_.has_filename()) {
    ok = Fail("no file name", EINVAL);
  } else {
    // A unique name in the target's own folder, so the rename never crosses file systems.
    std::string pattern = path_.string() + ".XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
      ok = Fail("cannot create a temporary file beside " + path_.string(), errno);
    } else {
      // mkstemp has replaced the X's in pattern with the real name; temp_ stays empty on failure,
      // so Abandon removes nothing.
      temp_ = pattern;
    }
  }
  if (!ok && error) *error = error_;
  return ok;
}

bool AtomicFileWriter::Write(const void* data, std::size_t length) {
  if (failed_ || fd_ < 0) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd_, bytes + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write " + path_.string(), errno);
    }
    // A write may be partial: if 4 of 10 bytes are taken, the next pass sends the remaining 6.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Commit(std::string* error) {
  auto result = [&](bool ok) {
    if (!ok && error) *error = error_;
    return ok;
  };
  if (failed_ || fd_ < 0) {
    if (!failed_) error_ = "not open";
    return result(false);
  }
  // mkstemp makes the file private: a replaced file keeps its own mode, a new one the usual.
  struct stat old {};
  // The mask drops the file type bits: 0100600 becomes 0600.
  mode_t mode = ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd_, mode) != 0) return result(Fail("cannot set the mode of " + path_.string(), errno));
  // Flushed before the rename, so the target's name never refers to data still unwritten.
  if (::fsync(fd_) != 0) return result(Fail("cannot flush " + path_.string(), errno));
  // fd_ is cleared first, so that Abandon cannot close the same descriptor number again if close
  // fails.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return result(Fail("cannot close " + path_.string(), errno));
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    return result(Fail("cannot replace " + path_.string(), errno));
  }
  temp_.clear();
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::uint8_t* data,
                         std::size_t length, std::string* error) {
  AtomicFileWriter writer(path);
  if (!writer.Open(error)) return false;
  writer.Write(data, length);  // a failure is reported by Commit
  return writer.Commit(error);
}

}  // namespace fb
