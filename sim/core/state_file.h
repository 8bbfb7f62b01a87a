#pragma once
// The files of a state folder, which several programs (and other users' programs, when the folder
// is badly chosen) can reach: the folder must be ours and closed to others, files are read
// without following links or blocking, and replaced through a fresh private temporary file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace fb::sim {

// A state file larger than this is refused rather than read whole.
inline constexpr std::uintmax_t kMaxStateFileBytes = std::uintmax_t{256} << 20;

// Creates the folder (0700) when it is missing, then checks it: a real folder, owned by this
// user, writable by nobody else. False with *error saying what is wrong.
// *notMade: it was missing and could not be made (error names where and why), rather than refused.
bool PreparePrivateFolder(const std::filesystem::path& folder, std::string* error, bool* notMade = nullptr);

// Every file of a state folder is opened through this: never through a symbolic link, never
// waiting on a FIFO, and only when it is a regular file. flags: O_RDONLY, O_RDWR, O_CREAT and the
// like (the file made 0600). -1 with *error saying what is wrong (missing set for a file that is
// not there).
int OpenFolderFile(const std::filesystem::path& file, int flags, std::string* error, bool* missing = nullptr);

// The lines of a state text counted as they come, so that a text with more lines, or a longer
// line, than a state has is refused as soon as it is seen rather than once it is read whole. With
// a key check, a line whose key no state has, a key given twice, and a line that is no key=value
// are refused there too: a file padded with lines of its own costs no more than its first one.
class StateLines {
 public:
  using KeyCheck = bool (*)(std::string_view key);
  StateLines(std::size_t lines, std::size_t lineBytes, KeyCheck known = nullptr)
      : maxLines_(lines), maxLineBytes_(lineBytes), known_(known) {}
  // The next piece of the text; false, with Problem() saying why, once it passes a bound.
  bool Take(std::string_view piece);
  const std::string& Problem() const { return problem_; }

 private:
  // The key of the line under way is whole (its '=' came, or the line ended without one).
  bool KeyEnds(bool equals);

  std::size_t maxLines_, maxLineBytes_;
  KeyCheck known_;
  std::size_t lines_ = 0, lineBytes_ = 0;  // line breaks so far, and the bytes of the line under way
  std::string key_;                        // the key of the line under way, until its '='
  bool keyDone_ = false;
  std::unordered_set<std::string> seen_;   // the keys so far
  std::string problem_;
};

enum class StateRead { Ok, Missing, Refused };
// The whole file. Refused (with *error) for a symbolic link, anything but a regular file, a file
// larger than kMaxStateFileBytes, or one whose lines pass the bounds of lines, found as it is
// read; never waits on a FIFO.
StateRead ReadStateText(const std::filesystem::path& file, std::string& text, std::string* error, StateLines lines);
// At most max bytes from the start of the file, with the same checks; Missing or Refused leave
// text empty.
StateRead ReadStateHead(const std::filesystem::path& file, std::size_t max, std::string& text);

// Replaces the file with text (mode 0600): written to a new temporary file beside it (mkstemp:
// created exclusively, never through a link) and renamed over it. On failure the old file is
// untouched, the temporary file is gone, and *error says what failed (a full disk among others).
bool WriteStateText(const std::filesystem::path& file, std::string_view text, std::string* error);
// Whether a name of the folder is one WriteStateText gives its temporary files for file
// (".unitN.state.XXXXXX").
bool IsStateTemporaryOf(std::string_view name, const std::filesystem::path& file);

// What a refused state folder refused, for a window to say in its own language: the folder
// itself, a lock file in it, or a unit's state file (the folder is then left as it was found),
// also one that names more than there is memory for.
struct StateRefusal {
  enum class Kind { Folder, FolderNotMade, LockFile, UnitFile, UnitFileTooLarge };
  Kind kind = Kind::Folder;
  std::filesystem::path file;  // the folder, or the file refused
};

// A state folder or one of its files refused: what() is the whole text a person reads on a
// terminal (it names the file and what to do), without the error code and paths a
// filesystem_error's text would add; Refusal() is what a window words for itself.
class StateFolderRefused : public std::filesystem::filesystem_error {
 public:
  StateFolderRefused(StateRefusal::Kind kind, const std::string& text, const std::filesystem::path& file,
                     std::errc code)
      : std::filesystem::filesystem_error(text, file, std::make_error_code(code)), text_(text), kind_(kind) {}
  const char* what() const noexcept override { return text_.c_str(); }
  StateRefusal Refusal() const { return {kind_, path1()}; }

 private:
  std::string text_;
  StateRefusal::Kind kind_;
};

// An exclusive lock on a lock file (created 0600, never through a link), taken and given back
// around each piece of work on the files it guards. Separate LockFile objects exclude each other
// even inside one process.
class LockFile {
 public:
  // Throws std::filesystem::filesystem_error when the file cannot be opened or is not a regular
  // file (a symbolic link among others).
  explicit LockFile(const std::filesystem::path& file);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  void Lock();
  void Unlock();

 private:
  int fd_ = -1;
};

}  // namespace fb::sim
