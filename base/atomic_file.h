#pragma once
// Files the user keeps are replaced whole or not at all: the data goes to a temporary file in the
// same folder, is flushed to disk, and is renamed over the old file, so a crash or a full disk
// mid-write leaves the old file as it was. A path that is a symbolic link is written through (the
// file it points at gets the new content, and the link stays) when no one else could have placed
// or changed the link; otherwise the save is refused (MayWriteThroughLink).

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace fb {

// Where a symbolic link that a save would go through lies.
struct LinkPlace {
  uid_t linkOwner = 0;
  uid_t folderOwner = 0;
  mode_t folderMode = 0;  // of the folder holding the link, sticky bit included
};
// Whether user may write through such a link: only a link of the user's own, in a folder of the
// user (or of the system) that no one else can write to. Anyone who can write the folder (a shared
// one like /tmp, sticky or not) or owns the link could have it point wherever they like, and the
// save would land there: a private file overwritten, a missing one created.
bool MayWriteThroughLink(const LinkPlace& place, uid_t user);

// The mode a new version of path gets: the replaced file's own, without set-user and set-group ID
// (new content is not what was vetted for them); for a new file what the umask lets of 0666.
mode_t ModeForNewVersion(const std::filesystem::path& path);

// Writes length bytes as the new content of path. On failure the old file is untouched, no
// temporary file is left behind, and *error (when given) says what failed.
// backup (when given): where the file replaced is kept, as KeepOldVersionAs does.
bool WriteFileAtomically(const std::filesystem::path& path, const std::uint8_t* data,
                         std::size_t length, std::string* error = nullptr,
                         const std::filesystem::path& backup = {});

// The same for content written piece by piece (large files never sit whole in memory). Nothing
// replaces the old file before Commit; a writer destroyed without a successful Commit removes its
// temporary file.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Before Commit: the file it replaces (when there is one) stays under backup, and whatever
  // that name held goes. When the backup cannot be made the commit fails and nothing changes.
  void KeepOldVersionAs(std::filesystem::path backup) { backup_ = std::move(backup); }

  bool Open(std::string* error = nullptr);
  // False once any write has failed; later writes do nothing.
  bool Write(const void* data, std::size_t length);
  // Flushes, closes, renames into place and flushes the folder. False when anything failed, an
  // earlier Write included; the old file is untouched unless only the last flush failed.
  bool Commit(std::string* error = nullptr);

 private:
  bool Fail(const std::string& what, int err);
  bool Fail(const std::string& what, const std::string& why);
  void Abandon();
  bool KeepBackup();

  std::filesystem::path path_;
  std::filesystem::path target_;  // path_ with its links followed
  std::filesystem::path temp_;
  std::filesystem::path backup_;
  int fd_ = -1;
  bool failed_ = false;
  std::string error_;
};

// The system's reason (an errno value) for the last failure of an AtomicFileWriter on this thread
// since ClearLastWriteFailure: what a caller that only heard "false" from a writer built on it can
// tell the user (a full disk). 0 when none failed, or the failure had no such reason.
int LastWriteFailure();
void ClearLastWriteFailure();

// Keeps what file holds now under backup: a second link to it, or a copy where no link can be made
// (another file system, one without links); whatever backup held is replaced, never followed.
// False with errno set when it cannot.
bool KeepFileAs(const std::filesystem::path& file, const std::filesystem::path& backup);
// Flushes the folder holding file (its new and changed names) to disk. False with errno set.
bool FlushFolderOf(const std::filesystem::path& file);

// --- names ---------------------------------------------------------------------------------------
// The longest name, in bytes, the file system of folder takes (255 where it does not say).
std::size_t NameLimitOf(const std::filesystem::path& folder);
// prefix + name + suffix when it fits in limit bytes; else the start of name (cut between
// characters) and "~" with 8 hexadecimal digits of a digest of the whole name, so that names the
// program makes beside a long name fit, and two long names that begin alike still get two.
std::string NameWithin(std::string_view prefix, std::string_view name, std::string_view suffix, std::size_t limit);
// Whether file's name fits its folder's file system.
bool NameFits(const std::filesystem::path& file);

// --- temporary files -------------------------------------------------------------------------------
// Every file a save stages lies beside its target under one pattern: ".NAME.fb~tmp~" and six
// letters or digits (NAME cut by NameWithin where the whole would be too long), made exclusively
// and locked (flock) while its writer has it open. A writer that is killed leaves it;
// SweepStaleTemporaries finds such leftovers by that pattern, a mark no user's file has. A
// temporary staged for a temporary is named as one more temporary of the same file.

// An empty temporary file for target, by the pattern, in target's folder: its descriptor (locked)
// and *temp; -1 with errno when none can be made.
int CreateTemporaryFor(const std::filesystem::path& target, std::filesystem::path* temp);
// name is a temporary of target's name in a folder whose names hold nameLimit bytes: by the
// pattern, also one staged for another temporary.
bool IsTemporaryNameOf(std::string_view name, std::string_view target, std::size_t nameLimit = 255);

// How long a temporary must have been left unwritten before a sweep takes it for a leftover: a
// writer holds its lock, but a file staged and closed before its rename holds none.
inline constexpr std::chrono::seconds kStaleTemporaryAge{600};
// Removes the leftover temporaries of path (and, for a link, of the file it leads to): regular
// files of this user by the pattern that no one holds locked and that have not been written for
// minAge. How many were removed.
std::size_t SweepStaleTemporaries(const std::filesystem::path& path,
                                  std::chrono::seconds minAge = kStaleTemporaryAge);

// Tests: told the path of every file and folder flushed to disk, in order (null: no one).
void SetFileSyncObserverForTesting(std::function<void(const std::filesystem::path&)> observer);

}  // namespace fb
