/*
 * Passes a project file from one program to another of the same user, and lets the two talk over a
 * Unix socket. The giving side makes a locked, randomly named file in a private folder and passes
 * its path as arguments; the taking side parses these, reads the file back and marks it read-only
 * when a store begins. The socket carries one request per connection, close or show, each with a
 * short text answer. CloseListener answers what CloseRunningVaultdesk and
 * ForwardToRunningVaultdesk send, so a change to the wording or order of either side has to be
 * made on both.
 */
#include "libs/handover/vaultdesk_handover.h"
#include "base/system_reason.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/private_folder.h"

namespace fb::handover {

namespace {

// The shift gives 2147483648 bytes (2 GiB); a file of exactly that size is still read.
constexpr std::size_t kMaxImageFile = std::size_t{1} << 31;

// Returns false in each case, so that a caller can report and leave in one statement. With err 0
// the system's reason is left out, and a null error drops the text.
bool Fail(std::string* error, const std::string& what, int err = 0) {
  if (error) *error = err ? what + ": " + SystemReason(err) : what;
  return false;
}

// The match is exact, case included: "CF" gives Card, "cf" gives nullopt.
std::optional<Medium> MediumOf(const std::string& text) {
  if (text == kMediumFlash) return Medium::Flash;
  if (text == kMediumCard) return Medium::Card;
  return std::nullopt;
}

// The path has to be shorter than sun_path, because its ending NUL is copied too. A longer one is
// refused rather than cut, since a cut path would name another socket.
bool Address(const std::filesystem::path& socket, sockaddr_un& addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  const std::string s = socket.string();
  if (s.empty() || s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

constexpr int kNobody = -1;
// Both values are negative, so callers test fd >= 0 for a real connection and compare by name
// where the difference matters.
constexpr int kNotTaking = -2;  // a listener whose queue is full: there, but taking no one

// A connected stream socket to path, kNobody when nobody listens, or kNotTaking. The connect
// itself never waits: a listener that has stopped taking connections (a Vaultdesk closing) is
// still there.
int Connect(const std::filesystem::path& path) {
  sockaddr_un addr;
  if (!Address(path, addr)) return kNobody;
  // Non-blocking for the connect alone; the flag is cleared again below, because WriteAll counts
  // on sends that wait.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return kNobody;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // On a non-blocking local socket EAGAIN means that the listener's queue is full. errno is read
    // before close, which may change it.
    const bool full = errno == EAGAIN;
    ::close(fd);
    return full ? kNotTaking : kNobody;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The kernel supplies the peer's user id, so the other side cannot claim one. If the query fails,
// the peer counts as a stranger.
bool PeerIsUser(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
}

bool WaitReadable(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, waitMs);
  } while (r < 0 && errno == EINTR);
  // A hang-up or an error also makes this true; the recv that follows then tells it from data.
  return r > 0;
}

// The other end of a connection has closed (or shut down its writing), without waiting.
bool AskerGone(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

// One send may take just part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a peer that has gone into a false result instead of a SIGPIPE that would end the program.
bool WriteAll(int fd, const void* data, std::size_t length) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// MarkStoreBegun's mark: the owner may no longer write the file.
bool MarkedStoreBegun(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

}  // namespace

// The list is made of option and value pairs, the form ParseArguments reads: Card, "a.qv4" and
// "english" give --medium CF --file a.qv4 --lang english.
std::vector<std::string> HandoverArguments(Medium medium, const std::string& file, const std::string& language) {
  return {kArgMedium, medium == Medium::Card ? kMediumCard : kMediumFlash, kArgFile, file, kArgLanguage, language};
}

std::vector<std::string> ViewArguments(const std::string& language) { return {kArgLanguage, language}; }

// Reads the list two entries at a time, in whatever order the pairs come. An option given twice
// keeps its last value, the language is passed on unchecked, and an empty list is a valid request
// without a project.
std::optional<HandoverRequest> ParseArguments(std::span<const std::string> args) {
  HandoverRequest request;
  bool haveFile = false;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    // An odd count leaves the last option without its value.
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string& value = args[i + 1];
    if (args[i] == kArgMedium) {
      request.medium = MediumOf(value);
      if (!request.medium) return std::nullopt;
    } else if (args[i] == kArgFile) {
      if (value.empty()) return std::nullopt;
      request.file = value;
      haveFile = true;
    } else if (args[i] == kArgLanguage) {
      request.language = value;
    } else {
      return std::nullopt;
    }
  }
  // Medium and file belong together: both or neither. A file without a medium is refused just as a
  // medium without a file is.
  if (request.medium.has_value() != haveFile) return std::nullopt;
  return request;
}

// User 1000 gets base/fusebay-1000. The mode is looked at again after PrepareUserFolder and cut to
// 0700 if group or others have any bit, so a folder of mode 0755 is tightened, not refused.
std::optional<std::filesystem::path> PrivateFolderIn(const std::filesystem::path& base, std::string* error) {
  const std::filesystem::path folder = base / ("fusebay-" + std::to_string(::getuid()));
  if (!PrepareUserFolder(folder, "the hand-over folder", error)) return std::nullopt;
  // No one else may write to it; no one else need see into it either.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)) {
    Fail(error, "cannot make " + folder.string() + " private", errno);
    return std::nullopt;
  }
  return folder;
}

std::optional<std::filesystem::path> PrivateFolder(std::string* error) {
  // Never the shared temporary folder: there another user could make the folder first.
  if (auto runtime = UserRuntimeFolder(); !runtime.empty()) return PrivateFolderIn(runtime, error);
  // The fallback adds a level of its own, so user 1000 ends up with fusebay/fusebay-1000 under the
  // state folder.
  const std::filesystem::path state = UserStateFolder();
  if (state.empty()) {
    Fail(error, "no folder of this user for the hand-over: neither XDG_RUNTIME_DIR nor a home folder is set");
    return std::nullopt;
  }
  return PrivateFolderIn(state / "fusebay", error);
}

// Builds the name from the window title: letters and digits in lower case, each run of other
// characters as one dash. "Vaultdesk - Offline Projects" for user 1000 becomes
// vaultdesk-offline-projects-1000.sock. Asker and listener both have to derive the same name, so a
// changed title moves the socket.
std::filesystem::path SocketPath(const std::filesystem::path& folder) {
  std::string name;
  for (char c : std::string(kVaultdeskWindowTitle)) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (!name.empty() && name.back() != '-')
      name += '-';
  }
  return folder / (name + "-" + std::to_string(::getuid()) + ".sock");
}

HandoverFile::~HandoverFile() { Close(); }

bool HandoverFile::Create(const std::filesystem::path& folder, std::string* error) {
  Close();
  // mkostemps replaces the six X in place and needs the length of the ending, 4 for ".qv4".
  // LeftHandoverFiles recognises files by this pattern, so the two have to change together.
  std::string pattern = (folder / "offline-XXXXXX.qv4").string();
  // O_EXCL with a fresh random name: an existing file or link of that name is never opened.
  fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd_ < 0) return Fail(error, "cannot create a file in " + folder.string(), errno);
  ::fchmod(fd_, 0600);
  (void)::flock(fd_, LOCK_EX | LOCK_NB);  // a new file: nobody else has it
  path_ = pattern;
  return true;
}

// Zero stands for no open file or a failed query.
std::int64_t HandoverFile::LastWrite() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return st.st_mtim.tv_sec;
}

// Writes from the descriptor's current position, so a second call continues after the first.
bool HandoverFile::Write(std::span<const std::uint8_t> bytes, std::string* error) {
  if (fd_ < 0) return Fail(error, "no file");
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(error, "cannot write " + path_.string(), errno);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // fsync brings out errors that write may leave for later, so true means that the data has been
  // handed to the device.
  if (::fsync(fd_) != 0) return Fail(error, "cannot write " + path_.string(), errno);
  return true;
}

void HandoverFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // path_ stays set, so that Remove can still delete the file after a Close.
  fd_ = -1;
}

bool HandoverFile::StillThere() const {
  struct stat st {};
  // The descriptor outlives an unlink; the link count then drops to 0, which shows that the name
  // is gone.
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

// The mode belongs to the file and not to the descriptor, so a mark set by another process shows
// up here.
bool HandoverFile::StoreBegun() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && MarkedStoreBegun(st);
}

bool StoreBegunAt(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && MarkedStoreBegun(st);
}

void MarkStoreBegun(const std::filesystem::path& file) {
  // Opening for reading is enough, since fchmod asks for ownership and not for write access. A
  // file already marked can therefore be opened again.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  // The type and owner are taken from the open descriptor, so the file checked is the file
  // changed, even if the name is replaced meanwhile.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) (void)::fchmod(fd, 0400);
  ::close(fd);
}

std::vector<std::filesystem::path> LeftHandoverFiles(const std::filesystem::path& folder,
                                                     const std::filesystem::path& socket) {
  std::vector<std::filesystem::path> left;
  std::error_code ec;
  // Also covers -1, a listener with a full queue: it may still be about to take a file.
  if (ListeningVaultdesk(socket) != 0) return left;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // "offline-" + six characters + ".qv4", as Create names them.
    if (name.size() != 18 || !name.starts_with("offline-") || !name.ends_with(".qv4")) continue;
    // A fresh open has its own flock, which conflicts with the maker's lock even inside the same
    // process. The lock taken here is a test and ends with the close below.
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Locked: the program that made it still waits for its Vaultdesk.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      left.push_back(entry.path());
    ::close(fd);
  }
  // Directory order is unspecified; sorting gives the caller a steady one.
  std::sort(left.begin(), left.end());
  return left;
}

// Clearing path_ makes a second call harmless: it cannot delete a later file of the same name.
void HandoverFile::Remove() {
  Close();
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

bool ReadHandoverFile(const std::filesystem::path& file, std::vector<std::uint8_t>& out, std::string* error) {
  out.clear();
  // Non-blocking, so that a FIFO in its place opens at once and is refused below.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot open " + file.string(), errno);
  struct stat st {};
  // Checked on the open descriptor, before memory is reserved by the file's size.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            static_cast<std::uint64_t>(st.st_size) <= kMaxImageFile;
  if (!ok) {
    ::close(fd);
    return Fail(error, file.string() + " is not a regular file of this user");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Reading stops early if the file has shrunk since fstat. That is an error, and out stays empty
  // instead of holding part of an image.
  if (at != bytes.size()) return Fail(error, "cannot read " + file.string());
  out = std::move(bytes);
  return true;
}

// Each turn makes a new connection: to send the request until it is taken, afterwards just to see
// whether somebody still listens. The listener reads such an empty connection as no request and
// drops it.
CloseResult CloseRunningVaultdesk(const std::filesystem::path& socket, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto left = [&] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Held at 0, because poll takes a negative time as waiting without end.
    return static_cast<int>(ms > 0 ? ms : 0);
  };
  bool taken = false;  // a close request was taken: only the socket's going is waited for
  for (bool first = true;; first = false) {
    const int fd = Connect(socket);
    // Nobody on the first look means that none was running; nobody on a later one means that it
    // went while this call waited.
    if (fd == kNobody) return first ? CloseResult::NotRunning : CloseResult::Closed;
    if (fd >= 0 && !PeerIsUser(fd)) {
      ::close(fd);
      return CloseResult::NotRunning;
    }
    bool busy = false;
    if (fd >= 0 && !taken) {
      // The answer, or the end of the connection, tells that the request was taken; a busy
      // Vaultdesk is asked again a little later.
      if (WriteAll(fd, kCloseRequest, std::strlen(kCloseRequest)) && WaitReadable(fd, left())) {
        char reply[16] = {};
        const ssize_t n = ::recv(fd, reply, sizeof reply - 1, MSG_DONTWAIT);
        busy = n > 0 && std::string_view(reply, static_cast<std::size_t>(n)) == kBusyReply;
        // A connection ended without text counts as taken too; just the busy answer leads to
        // another request.
        taken = !busy;
      }
    }
    // Closing is also what withdraws an unanswered request: the listener sees the end gone through
    // AskerGone.
    if (fd >= 0) ::close(fd);
    if (left() == 0) return CloseResult::StillRunning;
    ::poll(nullptr, 0, std::min(busy ? 100 : 20, left()));
  }
}

std::int64_t ListeningVaultdesk(const std::filesystem::path& socket) {
  const int fd = Connect(socket);
  if (fd == kNotTaking) return -1;
  if (fd < 0) return 0;
  ucred cred{};
  socklen_t length = sizeof cred;
  const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0;
  ::close(fd);
  // The process id comes from the kernel's record of the peer, so no request is sent; a listener
  // of another user gives 0.
  return known && cred.uid == ::getuid() ? std::int64_t{cred.pid} : 0;
}

CloseListener::~CloseListener() { Stop(); }

bool CloseListener::Listen(const std::filesystem::path& socket, std::string* error) {
  // Ends an earlier listening first, so that its socket file is not mistaken for another copy's.
  Stop();
  sockaddr_un addr;
  if (!Address(socket, addr)) return Fail(error, "socket path too long");
  struct stat st {};
  if (::lstat(socket.c_str(), &st) == 0) {
    // Something else at this path is left alone, not deleted.
    if (!S_ISSOCK(st.st_mode)) return Fail(error, socket.string() + " is not a socket");
    // A full queue also counts as another copy, which keeps the socket of a busy program from
    // being unlinked.
    if (int other = Connect(socket); other != kNobody) {
      if (other >= 0) ::close(other);
      return Fail(error, "another copy listens on " + socket.string());
    }
    ::unlink(socket.c_str());  // left behind by a copy that ended
  }
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return Fail(error, "no socket", errno);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0) {
    const int err = errno;
    ::close(fd_);
    // With -1 here, a later Stop does not unlink a path this object failed to take.
    fd_ = -1;
    return Fail(error, "cannot listen on " + socket.string(), err);
  }
  ::chmod(socket.c_str(), 0600);
  path_ = socket;
  return true;
}

// Forwarded starts met on the way are answered, but their arguments are dropped, as no showing is
// passed. A busy answer gives false.
bool CloseListener::TakeCloseRequest(int waitMs, const std::function<void()>& closing) {
  for (;;) {
    ListenerRequest r = TakeRequest(waitMs, closing);
    if (r.kind != ListenerRequest::Kind::Show) return r.kind == ListenerRequest::Kind::Close;
    // The wait was for the first connection; after it, just those already queued are served.
    waitMs = 0;
  }
}

ListenerRequest CloseListener::TakeRequest(int waitMs, const std::function<void()>& closing,
                                           const std::function<void(const std::vector<std::string>&)>& showing) {
  ListenerRequest request;
  if (fd_ < 0 || !WaitReadable(fd_, waitMs)) return request;
  for (;;) {
    int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // The listening socket does not block, so an empty queue ends the loop here with kind None.
    if (conn < 0) return request;
    char line[32] = {};
    ssize_t n = 0;
    const bool user = PeerIsUser(conn);
    // A stranger's connection is closed unread. The one-second limit keeps a silent asker from
    // holding up the program.
    if (user && WaitReadable(conn, 1000)) n = ::recv(conn, line, sizeof line - 1, 0);
    const std::string_view first(line, n > 0 ? static_cast<std::size_t>(n) : 0);
    // The asker waits for the answer with its end open; one that has closed it gave up
    // (CloseRunningVaultdesk's time ran out while this program was in a command): withdrawn.
    if (first == kCloseRequest && AskerGone(conn)) {
      ::close(conn);
      continue;
    }
    // Comes after the withdrawal test, so an asker that has left gets no busy answer.
    if (first == kCloseRequest && busy_ && busy_()) {
      WriteAll(conn, kBusyReply, std::strlen(kBusyReply));
      ::close(conn);
      request.kind = ListenerRequest::Kind::Busy;
      return request;
    }
    if (first == kCloseRequest) {
      if (closing) closing();
      // Gone before the answer, so the asker's next look finds nobody; or kept until Stop, so that
      // the asker sees it go only once this program has let go of what it holds.
      if (!keepSocket_) Stop();
      // The accepted connection is separate from the listening socket, so the answer still goes
      // out after Stop.
      WriteAll(conn, kCloseReply, std::strlen(kCloseReply));
      ::close(conn);
      request.kind = ListenerRequest::Kind::Close;
      return request;
    }
    if (user && first.starts_with(kShowRequest)) {
      // The rest of the stream, up to its end, bounded in size and time.
      std::string body(first.substr(std::strlen(kShowRequest)));
      bool ended = false;
      char chunk[4096];
      while (body.size() <= kMaxForwardedBytes && WaitReadable(conn, 1000)) {
        ssize_t got = ::recv(conn, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          // Zero bytes mark the sender's shutdown. After an error or a pause of over a second
          // ended stays false, and the request is dropped unanswered.
          ended = got == 0;
          break;
        }
        body.append(chunk, static_cast<std::size_t>(got));
      }
      if (ended && body.size() <= kMaxForwardedBytes && (body.empty() || body.back() == '\0')) {
        std::vector<std::string> args;
        for (std::size_t at = 0; at < body.size();) {
          // find succeeds each time, since the body ends with a NUL. "--lang", NUL, "english", NUL
          // is 15 bytes: the first ends at 6, the second runs from 7 to 14, and at becomes 15. Two
          // NULs in a row give an empty argument.
          const std::size_t end = body.find('\0', at);
          args.emplace_back(body, at, end - at);
          at = end + 1;
        }
        if (showing) showing(args);
        WriteAll(conn, kShowReply, std::strlen(kShowReply));
        ::close(conn);
        request.kind = ListenerRequest::Kind::Show;
        request.args = std::move(args);
        return request;
      }
    }
    ::close(conn);
  }
}

ForwardResult ForwardToRunningVaultdesk(const std::filesystem::path& socket, const std::vector<std::string>& args,
                                        int timeoutMs) {
  std::string message = kShowRequest;
  for (const std::string& a : args) {
    // A NUL inside an argument would be split into two by the listener.
    if (a.find('\0') != std::string::npos) return ForwardResult::NoAnswer;
    message += a;
    message += '\0';
  }
  if (message.size() - std::strlen(kShowRequest) > kMaxForwardedBytes) return ForwardResult::NoAnswer;
  int fd = Connect(socket);
  if (fd == kNotTaking) return ForwardResult::NoAnswer;
  if (fd < 0) return ForwardResult::NotRunning;
  if (!PeerIsUser(fd)) {
    ::close(fd);
    return ForwardResult::NotRunning;
  }
  bool answered = false;
  // The shutdown tells the listener that the arguments are complete, while this side can still
  // read the answer.
  if (WriteAll(fd, message.data(), message.size()) && ::shutdown(fd, SHUT_WR) == 0 && WaitReadable(fd, timeoutMs)) {
    char reply[16] = {};
    const ssize_t n = ::recv(fd, reply, sizeof reply - 1, MSG_DONTWAIT);
    answered = n > 0 && std::string_view(reply, static_cast<std::size_t>(n)) == kShowReply;
  }
  ::close(fd);
  // NoAnswer after a timeout does not prove that the arguments were not taken; the answer may just
  // be late.
  return answered ? ForwardResult::Forwarded : ForwardResult::NoAnswer;
}

void CloseListener::Stop() {
  // The file is unlinked just when this object was listening, so repeated calls do nothing.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  fd_ = -1;
  path_.clear();
}

}  // namespace fb::handover
