#include "base/atomic_file.h"
#include "base/system_reason.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace fb {
namespace {

namespace fs = std::filesystem;

// A temporary's name: "." + the target's name (fitted, NameWithin) + kTempMark + kTempRandom letters
// or digits. The mark is the program's own: a sweep takes nothing a user could have named so.
constexpr std::string_view kTempMark = ".fb~tmp~";
constexpr std::size_t kTempRandom = 6;
constexpr std::size_t kDefaultNameLimit = 255;

std::mutex g_syncMutex;
std::function<void(const fs::path&)> g_syncObserver;

int Sync(int fd, const fs::path& what) {
  {
    std::lock_guard lock(g_syncMutex);
    if (g_syncObserver) g_syncObserver(what);
  }
  return ::fsync(fd);
}

// The process's umask. Setting it to read it would race with other threads creating files, so
// it is read from the kernel's status where the kernel tells it.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The file a path names once the symbolic links of its last component are followed: writing to a
// link writes to what it points at and keeps the link. The path itself when it is no link; empty,
// with *refused naming the link, when a link may not be written through.
fs::path FollowLinks(fs::path path, std::string* refused) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    struct stat place {};
    if (::stat(folder.c_str(), &place) != 0 ||
        !MayWriteThroughLink({link.st_uid, place.st_uid, place.st_mode}, ::geteuid())) {
      *refused = path.string();
      return {};
    }
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return path;
    path = target.is_absolute() ? target : folder / target;
  }
  return path;
}

// After the rename: the folder's new entry reaches the disk too, or a crash could bring back the
// old file, or none.
bool SyncFolder(const fs::path& file, int& err) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  // Some file systems cannot sync a folder at all; for them the rename is as durable as it gets.
  const bool ok = Sync(fd, folder) == 0 || errno == EINVAL;
  err = errno;
  ::close(fd);
  return ok;
}

// Writes all length bytes to fd; false with errno set when it cannot.
bool WriteAll(int fd, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, bytes + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// name without a temporary's random letters, when it is one of ours: a temporary of a temporary
// is named as one more temporary of the same file, so names never grow past the limit.
std::string_view StagedPart(std::string_view name) {
  if (name.size() < 1 + kTempMark.size() + kTempRandom || name.front() != '.') return {};
  for (char c : name.substr(name.size() - kTempRandom))
    if (!IsAsciiAlnum(c)) return {};
  const std::string_view staged = name.substr(0, name.size() - kTempRandom);
  return staged.ends_with(kTempMark) ? staged : std::string_view{};
}

// The part of a temporary's name before its random letters, for a file called name in a folder
// whose names hold at most limit bytes.
std::string TemporaryStem(const std::string& name, std::size_t limit) {
  if (const std::string_view staged = StagedPart(name); !staged.empty()) return std::string(staged);
  std::string stem = NameWithin(".", name, std::string(kTempMark) + std::string(kTempRandom, 'X'), limit);
  stem.resize(stem.size() - kTempRandom);
  return stem;
}

fs::path TemporaryBase(const fs::path& target) {
  const fs::path folder = FolderOf(target);
  return folder / TemporaryStem(target.filename().string(), NameLimitOf(folder));
}

// A second link to file under a temporary name of `beside` that nothing held: link() fails on a
// taken name, and never opens or follows what the name holds.
bool LinkUnderFreshName(const fs::path& file, const fs::path& beside, fs::path& fresh) {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    std::string suffix(kTempRandom, '0');
    for (char& c : suffix) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    fresh = TemporaryBase(beside).string() + suffix;
    if (::link(file.c_str(), fresh.c_str()) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Where no link can be made (another file system, one without links, a file the user may not
// link): a copy of file in a file made exclusively beside `beside`.
bool CopyToFreshFile(const fs::path& file, mode_t mode, const fs::path& beside, fs::path& fresh) {
  const int in = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  fs::path pattern;
  const int out = CreateTemporaryFor(beside, &pattern);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    errno = err;
    return false;
  }
  bool ok = true;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ok = ok && ::fchmod(out, mode & 07777 & ~(S_ISUID | S_ISGID)) == 0 && Sync(out, pattern) == 0;
  const int err = errno;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) {
    ::unlink(pattern.c_str());
    errno = err;
    return false;
  }
  fresh = pattern;
  return true;
}

}  // namespace

bool MayWriteThroughLink(const LinkPlace& place, uid_t user) {
  const bool folderOurs = place.folderOwner == user || place.folderOwner == 0;
  return place.linkOwner == user && folderOurs && (place.folderMode & (S_IWGRP | S_IWOTH)) == 0;
}

mode_t ModeForNewVersion(const fs::path& path) {
  struct stat old {};
  return ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777 & ~(S_ISUID | S_ISGID)) : (0666 & ~CurrentUmask());
}

int CreateTemporaryFor(const fs::path& target, fs::path* temp) {
  std::string pattern = TemporaryBase(target).string() + std::string(kTempRandom, 'X');
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // Held while the writer has it open: a sweep leaves it alone. A file system without locks
  // leaves the age alone to tell.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  *temp = pattern;
  return fd;
}

bool IsTemporaryNameOf(std::string_view name, std::string_view target, std::size_t nameLimit) {
  const std::string_view staged = StagedPart(name);
  return !staged.empty() && staged == TemporaryStem(std::string(target), nameLimit);
}

std::size_t NameLimitOf(const fs::path& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kDefaultNameLimit;
}

std::string NameWithin(std::string_view prefix, std::string_view name, std::string_view suffix, std::size_t limit) {
  if (prefix.size() + name.size() + suffix.size() <= limit) return std::string(prefix).append(name).append(suffix);
  // FNV-1a over the whole name: 8 hexadecimal digits after a "~".
  std::uint32_t digest = 2166136261u;
  for (char c : name) digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
  char mark[10];
  std::snprintf(mark, sizeof mark, "~%08x", digest);
  const std::size_t fixed = prefix.size() + suffix.size() + 9;
  std::size_t keep = limit > fixed ? limit - fixed : 0;
  // Cut between characters, never inside one.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return std::string(prefix).append(name.substr(0, keep)).append(mark).append(suffix);
}

bool NameFits(const fs::path& file) { return file.filename().string().size() <= NameLimitOf(FolderOf(file)); }

namespace {

std::size_t SweepBeside(const fs::path& path, std::chrono::seconds minAge) {
  const fs::path folder = FolderOf(path);
  const std::string name = path.filename().string();
  const std::size_t limit = NameLimitOf(folder);
  const std::time_t now = std::time(nullptr);
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path candidate = it->path();
    if (!IsTemporaryNameOf(candidate.filename().string(), name, limit)) continue;
    struct stat seen {};
    if (::lstat(candidate.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid()) continue;
    if (now - seen.st_mtime < minAge.count()) continue;
    const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // The name still holds the file looked at, and no writer holds it.
    struct stat held {};
    if (::fstat(fd, &held) == 0 && held.st_dev == seen.st_dev && held.st_ino == seen.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(candidate.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace

std::size_t SweepStaleTemporaries(const fs::path& path, std::chrono::seconds minAge) {
  if (!path.has_filename()) return 0;
  std::size_t removed = SweepBeside(path, minAge);
  // A save through a link stages beside the file the link leads to.
  std::string refused;
  const fs::path target = FollowLinks(path, &refused);
  if (!target.empty() && target != path) removed += SweepBeside(target, minAge);
  return removed;
}

void SetFileSyncObserverForTesting(std::function<void(const fs::path&)> observer) {
  std::lock_guard lock(g_syncMutex);
  g_syncObserver = std::move(observer);
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

namespace {
thread_local int t_lastWriteFailure = 0;
}  // namespace

int LastWriteFailure() { return t_lastWriteFailure; }
void ClearLastWriteFailure() { t_lastWriteFailure = 0; }

bool AtomicFileWriter::Fail(const std::string& what, int err) {
  if (!failed_) t_lastWriteFailure = err;
  return Fail(what, SystemReason(err));
}

bool AtomicFileWriter::Fail(const std::string& what, const std::string& why) {
  if (!failed_) error_ = what + ": " + why;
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
  std::string link;
  if (path_.empty() || !path_.has_filename()) {
    ok = Fail(FileStepText(FileStep::NoName, {}), EINVAL);
  } else if (target_ = FollowLinks(path_, &link); target_.empty()) {
    ok = Fail(FileStepText(FileStep::Write, {path_.string()}), FileStepText(FileStep::LinkNotFollowed, {link}));
  } else if (!NameFits(target_)) {
    ok = Fail(FileStepText(FileStep::Write, {path_.string()}), ENAMETOOLONG);  // said before anything is written
  } else {
    // A unique name in the target's own folder, so the rename never crosses file systems.
    fd_ = CreateTemporaryFor(target_, &temp_);
    if (fd_ < 0) ok = Fail(FileStepText(FileStep::CreateTemporary, {target_.string()}), errno);
  }
  if (!ok && error) *error = error_;
  return ok;
}

bool AtomicFileWriter::Write(const void* data, std::size_t length) {
  if (failed_ || fd_ < 0) return false;
  if (!WriteAll(fd_, data, length)) return Fail(FileStepText(FileStep::Write, {path_.string()}), errno);
  return true;
}

bool AtomicFileWriter::KeepBackup() {
  struct stat old {};
  if (::lstat(target_.c_str(), &old) != 0) {
    if (errno == ENOENT) return true;  // a new file: nothing to keep
    return Fail(FileStepText(FileStep::KeepBackup, {path_.string()}), errno);
  }
  if (!S_ISREG(old.st_mode)) return true;
  struct stat held {};
  // Already a link of the old file (the name the old file is reached by): it keeps the old content.
  if (::lstat(backup_.c_str(), &held) == 0 && held.st_dev == old.st_dev && held.st_ino == old.st_ino) return true;
  if (!KeepFileAs(target_, backup_))
    return Fail(FileStepText(FileStep::KeepBackupAs, {path_.string(), backup_.string()}), errno);
  return true;
}

bool KeepFileAs(const fs::path& file, const fs::path& backup) {
  struct stat old {};
  if (::lstat(file.c_str(), &old) != 0) return false;
  if (!S_ISREG(old.st_mode)) {
    errno = EINVAL;
    return false;
  }
  fs::path fresh;
  if (!LinkUnderFreshName(file, backup, fresh) && !CopyToFreshFile(file, old.st_mode, backup, fresh)) return false;
  // The rename replaces whatever the backup name held, a link included, without following it.
  if (::rename(fresh.c_str(), backup.c_str()) != 0) {
    const int err = errno;
    ::unlink(fresh.c_str());
    errno = err;
    return false;
  }
  return true;
}

bool FlushFolderOf(const fs::path& file) {
  int err = 0;
  const bool ok = SyncFolder(file, err);
  errno = err;
  return ok;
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
  // mkstemp makes the file private; the new version gets the mode the old one had.
  if (::fchmod(fd_, ModeForNewVersion(target_)) != 0)
    return result(Fail(FileStepText(FileStep::SetMode, {path_.string()}), errno));
  if (Sync(fd_, temp_) != 0) return result(Fail(FileStepText(FileStep::Flush, {path_.string()}), errno));
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return result(Fail(FileStepText(FileStep::Close, {path_.string()}), errno));
  if (!backup_.empty() && !KeepBackup()) return result(false);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    return result(Fail(FileStepText(FileStep::Replace, {path_.string()}), errno));
  }
  temp_.clear();
  int err = 0;
  if (!SyncFolder(target_, err))
    return result(Fail(FileStepText(FileStep::FlushFolder, {path_.string()}), err));
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::uint8_t* data,
                         std::size_t length, std::string* error, const std::filesystem::path& backup) {
  AtomicFileWriter writer(path);
  writer.KeepOldVersionAs(backup);
  if (!writer.Open(error)) return false;
  writer.Write(data, length);  // a failure is reported by Commit
  return writer.Commit(error);
}

}  // namespace fb
