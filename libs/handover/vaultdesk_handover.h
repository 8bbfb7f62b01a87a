#pragma once
// What Fusebay and Vaultdesk agree on for handing an offline project over: Vaultdesk's program
// and window title, the argument list Fusebay starts it with, the private folder the image
// passes through, and the per-user local socket on which a running Vaultdesk is asked to close.
//
// Safety: the folder belongs to the user and nobody else may enter it; the image file is created
// exclusively with a random name and read back only when it is a regular file of the same user;
// the socket lives in that folder and both ends check that the peer is the same user.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fb::handover {

inline constexpr char kVaultdeskWindowTitle[] = "Vaultdesk - Offline Projects";
inline constexpr char kVaultdeskProgram[] = "vaultdesk";  // in the program folder
inline constexpr char kArgMedium[] = "--medium";
inline constexpr char kArgFile[] = "--file";
inline constexpr char kArgLanguage[] = "--lang";
inline constexpr char kMediumFlash[] = "FLASH";
inline constexpr char kMediumCard[] = "CF";
inline constexpr char kLanguageChinese[] = "chinese";
inline constexpr char kLanguageEnglish[] = "english";
// One line each way on the socket.
inline constexpr char kCloseRequest[] = "close\n";
inline constexpr char kCloseReply[] = "closing\n";
// A Vaultdesk in the middle of a command (an import, a store, a format) does not close: it says so
// and keeps its socket.
inline constexpr char kBusyReply[] = "busy\n";
// A second start hands its arguments to the running copy: this line, then each argument ended by
// a NUL byte, then the end of the sender's stream; answered with kShowReply.
inline constexpr char kShowRequest[] = "show\n";
inline constexpr char kShowReply[] = "shown\n";
inline constexpr std::size_t kMaxForwardedBytes = 64 * 1024;

enum class Medium : int { Flash = 1, Card = 2 };

// --medium FLASH|CF --file <path> --lang <language>
std::vector<std::string> HandoverArguments(Medium medium, const std::string& file, const std::string& language);
// --lang <language>: Vaultdesk without a project.
std::vector<std::string> ViewArguments(const std::string& language);

struct HandoverRequest {
  std::optional<Medium> medium;  // with file: a project to store
  std::string file;
  std::string language;
};
// Vaultdesk's reading of its arguments (without the program name); nullopt when malformed: an
// unknown option, a value missing, a medium other than FLASH or CF, a medium without a file.
std::optional<HandoverRequest> ParseArguments(std::span<const std::string> args);

// The user's private folder for the hand-over: <base>/fusebay-<uid>, base being $XDG_RUNTIME_DIR
// when it is absolute, else fusebay in the user's state folder (~/.local/state). Created with mode
// 0700 and kept so; refused (nullopt, *error says why) when it is not a folder of this user that
// no one else can write to (PrepareUserFolder).
std::optional<std::filesystem::path> PrivateFolder(std::string* error = nullptr);
std::optional<std::filesystem::path> PrivateFolderIn(const std::filesystem::path& base, std::string* error = nullptr);
// The socket of the user's running Vaultdesk inside the private folder.
std::filesystem::path SocketPath(const std::filesystem::path& folder);

// A new hand-over file in the private folder: created exclusively (0600, random name, no link
// followed). Remove() deletes it; the destructor only closes it. While it is open it is locked, so
// that a later start knows it is not left over (LeftHandoverFiles); the lock holds while any copy
// of the descriptor is open, the one the Vaultdesk it was given to inherits among them.
class HandoverFile {
 public:
  HandoverFile() = default;
  ~HandoverFile();
  HandoverFile(const HandoverFile&) = delete;
  HandoverFile& operator=(const HandoverFile&) = delete;

  bool Create(const std::filesystem::path& folder, std::string* error = nullptr);
  // The file's last write as seconds since 1970 (UTC).
  std::int64_t LastWrite() const;
  bool Write(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  void Close();
  void Remove();
  // Nobody has removed it since it was made (while it is open).
  bool StillThere() const;
  // A Vaultdesk has begun to store it on a medium (MarkStoreBegun), while it is open.
  bool StoreBegun() const;
  const std::filesystem::path& Path() const { return path_; }
  // The open file, locked: the Vaultdesk given the file inherits a copy, so that the file is not
  // a left-over while that Vaultdesk runs, however long it takes to start.
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Hand-over files in folder that no running program holds (a Vaultdesk that ended before it took
// one, a Fusebay that ended meanwhile): regular files of this user of the hand-over's naming,
// unlocked. None while a Vaultdesk listens on socket, which may be about to take one.
std::vector<std::filesystem::path> LeftHandoverFiles(const std::filesystem::path& folder,
                                                     const std::filesystem::path& socket);

// Vaultdesk's side: the file's bytes when it is a regular file of this user reached without a
// symbolic link; false otherwise, nothing read.
bool ReadHandoverFile(const std::filesystem::path& file, std::vector<std::uint8_t>& out,
                      std::string* error = nullptr);
// Vaultdesk's side, as the store of the file's project onto a medium begins: the file is made
// read-only, which outlives a Vaultdesk killed in the middle of the store, so that the program
// that handed it over says the project may be there rather than that it is not.
void MarkStoreBegun(const std::filesystem::path& file);
// The file (no link followed) carries MarkStoreBegun's mark; what HandoverFile::StoreBegun tells
// of an open one.
bool StoreBegunAt(const std::filesystem::path& file);

enum class CloseResult { NotRunning, Closed, StillRunning };
// Asks the Vaultdesk listening on socket to close and waits, at most timeoutMs, until its socket
// is gone; one that answers busy is asked again meanwhile. A socket answered by another user
// counts as not running. A request given up on (StillRunning) is withdrawn: a Vaultdesk that
// comes to it later, its command over, finds the asker gone and stays.
CloseResult CloseRunningVaultdesk(const std::filesystem::path& socket, int timeoutMs);
// The process of this user's Vaultdesk listening on socket; 0 when none does, -1 when one does
// that takes no connection now (it is closing).
std::int64_t ListeningVaultdesk(const std::filesystem::path& socket);

enum class ForwardResult { NotRunning, Forwarded, NoAnswer };
// A second Vaultdesk's side: asks the running copy of this user to come to the front and take
// args (its hand-over arguments); waits at most timeoutMs for the answer. Arguments over
// kMaxForwardedBytes in all are not sent (NoAnswer).
ForwardResult ForwardToRunningVaultdesk(const std::filesystem::path& socket,
                                        const std::vector<std::string>& args, int timeoutMs);

struct ListenerRequest {
  enum class Kind { None, Close, Show, Busy };  // Busy: a close request answered busy
  Kind kind = Kind::None;
  std::vector<std::string> args;  // Show: the forwarded arguments
};

// Vaultdesk's side of the socket.
class CloseListener {
 public:
  CloseListener() = default;
  ~CloseListener();
  CloseListener(const CloseListener&) = delete;
  CloseListener& operator=(const CloseListener&) = delete;

  // Listens on socket; a socket file that nobody answers any more is replaced.
  bool Listen(const std::filesystem::path& socket, std::string* error = nullptr);
  // After a close request the socket stays until Stop, so that the asker sees it go only once the
  // program has let go of what it holds (the programmer); by default it goes before the answer.
  void KeepSocketUntilStop() { keepSocket_ = true; }
  // Asked when a close request comes: while it says busy, the request is answered so and the
  // program stays.
  void SetBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }
  // The listening descriptor, for an event loop to watch.
  int Descriptor() const { return fd_; }
  // Serves the connections waiting (up to waitMs for the first); true when one of them, from
  // this user, asked to close: the request is then answered and the socket gone (or kept until
  // Stop). closing runs first, while the asker still finds the socket, so that what it does happens
  // before the asker goes on.
  bool TakeCloseRequest(int waitMs = 0, const std::function<void()>& closing = {});
  // As TakeCloseRequest, and a forwarded start (answered, the socket kept) ends the wait too.
  // showing runs with the forwarded arguments before the answer, so that the start is taken (the
  // programmer opened, for one) before the second copy, and whoever waits for it to end, goes on.
  ListenerRequest TakeRequest(int waitMs = 0, const std::function<void()>& closing = {},
                              const std::function<void(const std::vector<std::string>&)>& showing = {});
  // Stops listening and removes the socket.
  void Stop();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  bool keepSocket_ = false;
  std::function<bool()> busy_;
};

}  // namespace fb::handover
