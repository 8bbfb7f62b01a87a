#include "sim/core/state_file.h"

#include "base/private_folder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fb::sim {

namespace {

bool Fail(std::string* error, const std::string& what, int err = 0) {
  if (error) *error = err ? what + ": " + std::strerror(err) : what;
  return false;
}

}  // namespace

int OpenFolderFile(const std::filesystem::path& file, int flags, std::string* error, bool* missing) {
  if (missing) *missing = false;
  // Non-blocking, so that opening a FIFO returns at once and fstat can refuse it; regular files
  // do not heed the flag.
  int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    if (missing) *missing = err == ENOENT;
    Fail(error, file.string() + (err == ELOOP ? ": a symbolic link, not a file of the state folder" : ""),
         err == ELOOP ? 0 : err);
    return -1;
  }
  struct stat st {};
  const char* wrong = nullptr;
  if (::fstat(fd, &st) != 0)
    wrong = "cannot be examined";
  else if (!S_ISREG(st.st_mode))
    wrong = "not a regular file";
  if (wrong) {
    ::close(fd);
    Fail(error, file.string() + ": " + wrong);
    return -1;
  }
  return fd;
}

namespace {

// An open descriptor of a regular file no larger than the cap; -1 with *error otherwise (missing
// set for a missing file).
int OpenRegular(const std::filesystem::path& file, std::string* error, bool& missing) {
  int fd = OpenFolderFile(file, O_RDONLY, error, &missing);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<std::uintmax_t>(st.st_size) > kMaxStateFileBytes) {
    ::close(fd);
    Fail(error, file.string() + ": larger than a state file can be");
    return -1;
  }
  return fd;
}

StateRead ReadUpTo(const std::filesystem::path& file, std::size_t max, std::string& text, std::string* error,
                   StateLines* lines) {
  text.clear();
  bool missing = false;
  int fd = OpenRegular(file, error, missing);
  if (fd < 0) return missing ? StateRead::Missing : StateRead::Refused;
  // Room for the whole file at once (growing a large text doubles what it holds for a moment),
  // unless its lines are counted first: a file past their bound costs no more than the bound.
  struct stat st {};
  if (!lines && ::fstat(fd, &st) == 0) text.reserve(std::min<std::size_t>(max, static_cast<std::size_t>(st.st_size)));
  std::vector<char> buffer(64 * 1024);
  while (text.size() < max) {
    ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), max - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      text.clear();
      Fail(error, file.string(), err);
      return StateRead::Refused;
    }
    if (n == 0) break;
    if (lines && !lines->Take(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
      ::close(fd);
      text.clear();
      Fail(error, file.string() + ": " + lines->Problem());
      return StateRead::Refused;
    }
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return StateRead::Ok;
}

}  // namespace

bool PreparePrivateFolder(const std::filesystem::path& folder, std::string* error, bool* notMade) {
  std::error_code ec;
  if (notMade) *notMade = false;
  if (folder.empty()) return Fail(error, "no state folder given");
  if (!std::filesystem::exists(folder, ec)) {
    // The level that could not be made, and why: not the last level's "no such file".
    if (std::string why; !MakeFolderPath(folder, 0700, &why)) {
      if (notMade) *notMade = true;
      return Fail(error, "cannot create the state folder " + folder.string() + ": cannot create " + why);
    }
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Fail(error, folder.string(), errno);
  if (!S_ISDIR(st.st_mode)) return Fail(error, folder.string() + " is not a folder");
  if (st.st_uid != ::geteuid())
    return Fail(error, "the state folder " + folder.string() + " belongs to another user");
  if ((st.st_mode & 0022) != 0)
    return Fail(error, "the state folder " + folder.string() +
                           " can be written by other users (chmod go-w it, or choose another)");
  return true;
}

bool StateLines::KeyEnds(bool equals) {
  keyDone_ = true;
  std::string key = std::move(key_);
  key_.clear();
  if (!key.empty() && key.back() == '\r' && !equals) key.pop_back();
  if (!known_ || (key.empty() && !equals)) return true;
  // What is shown of a key that is no state's: its printable start.
  auto shown = [&] {
    std::string out;
    for (char c : key.substr(0, 40)) out += static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? c : '?';
    return out;
  };
  if (!equals) problem_ = "line " + std::to_string(lines_ + 1) + " is no key=value line";
  else if (!known_(key)) problem_ = "line " + std::to_string(lines_ + 1) + ": a key no state has (" + shown() + ")";
  else if (!seen_.insert(key).second)
    problem_ = "line " + std::to_string(lines_ + 1) + ": the key " + key + " a second time";
  return problem_.empty();
}

bool StateLines::Take(std::string_view piece) {
  if (!problem_.empty()) return false;
  // Longer than any key a state has: no need to keep more of it.
  constexpr std::size_t kKeyBytesKept = 64;
  for (std::size_t at = 0; at < piece.size();) {
    const std::size_t end = piece.find('\n', at);
    const std::size_t stop = end == std::string_view::npos ? piece.size() : end;
    if (!keyDone_) {
      const std::size_t equals = piece.substr(at, stop - at).find('=');
      const std::size_t keyEnd = equals == std::string_view::npos ? stop : at + equals;
      const std::size_t room = kKeyBytesKept + 1 - std::min(key_.size(), kKeyBytesKept + 1);
      key_.append(piece.substr(at, std::min(keyEnd - at, room)));
      if (equals != std::string_view::npos && !KeyEnds(true)) return false;
    }
    lineBytes_ += stop - at;
    if (lineBytes_ > maxLineBytes_) {
      problem_ = "a line longer than any a state has (at most " + std::to_string(maxLineBytes_) + " bytes)";
      return false;
    }
    if (end == std::string_view::npos) break;
    if (!keyDone_ && !KeyEnds(false)) return false;
    if (++lines_ > maxLines_) {
      problem_ = "more lines than a state has (at most " + std::to_string(maxLines_) + ")";
      return false;
    }
    lineBytes_ = 0;
    keyDone_ = false;
    at = end + 1;
  }
  return true;
}

StateRead ReadStateText(const std::filesystem::path& file, std::string& text, std::string* error, StateLines lines) {
  return ReadUpTo(file, kMaxStateFileBytes, text, error, &lines);
}

StateRead ReadStateHead(const std::filesystem::path& file, std::size_t max, std::string& text) {
  return ReadUpTo(file, max, text, nullptr, nullptr);
}

namespace {

// mkstemp's pattern: the file's name hidden, and six characters it chooses.
constexpr std::string_view kTemporaryEnding = ".XXXXXX";

std::string TemporaryStem(const std::filesystem::path& file) { return "." + file.filename().string(); }

}  // namespace

bool IsStateTemporaryOf(std::string_view name, const std::filesystem::path& file) {
  const std::string stem = TemporaryStem(file);
  if (name.size() != stem.size() + kTemporaryEnding.size() || !name.starts_with(stem) || name[stem.size()] != '.')
    return false;
  const std::string_view chosen = name.substr(stem.size() + 1);
  return std::all_of(chosen.begin(), chosen.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool WriteStateText(const std::filesystem::path& file, std::string_view text, std::string* error) {
  if (text.size() > kMaxStateFileBytes)
    return Fail(error, file.string() + ": the state is larger than a state file can be");
  std::string pattern = (file.parent_path() / (TemporaryStem(file) + std::string(kTemporaryEnding))).string();
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  // Created with O_CREAT | O_EXCL and mode 0600: a name planted beforehand, link or not, fails.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot create a temporary file beside " + file.string(), errno);
  auto abandon = [&](const std::string& what, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.data());
    return Fail(error, what, err);
  };
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("cannot write " + file.string(), n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  // No fsync: the file is shared between running programs, not kept safe from power cuts, and a
  // flush per save would slow every transfer down.
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("cannot write " + file.string(), errno);
  if (::rename(temp.data(), file.c_str()) != 0) return abandon("cannot replace " + file.string(), errno);
  return true;
}

LockFile::LockFile(const std::filesystem::path& file) {
  std::string error;
  fd_ = OpenFolderFile(file, O_RDWR | O_CREAT, &error);
  if (fd_ < 0)
    throw StateFolderRefused(StateRefusal::Kind::LockFile, "cannot use the lock file " + error, file,
                             std::errc::invalid_argument);
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LockFile::Lock() {
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void LockFile::Unlock() { ::flock(fd_, LOCK_UN); }

}  // namespace fb::sim
