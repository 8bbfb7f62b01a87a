#include "fusebay/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fb {
namespace {

bool Fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const std::uint8_t* data,
                         std::size_t length, std::string* error) {
  if (path.empty() || !path.has_filename()) return Fail(error, "no file name", EINVAL);
  // A unique name in the target's own folder, so the rename never crosses file systems.
  std::string pattern = path.string() + ".XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return Fail(error, "cannot create a temporary file beside " + path.string(), errno);
  const std::filesystem::path temp = pattern;

  auto abandon = [&](const std::string& what, int err) {
    ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Fail(error, what, err);
  };

  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd, data + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("cannot write " + path.string(), errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private: a replaced file keeps its own mode, a new one the usual.
  struct stat old {};
  mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return abandon("cannot set the mode of " + path.string(), errno);
  if (::fsync(fd) != 0) return abandon("cannot flush " + path.string(), errno);
  if (::close(fd) != 0) {
    int err = errno;
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Fail(error, "cannot close " + path.string(), err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Fail(error, "cannot replace " + path.string(), err);
  }
  return true;
}

}  // namespace fb
