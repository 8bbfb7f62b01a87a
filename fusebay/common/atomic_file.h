#pragma once
// Files the user keeps are replaced whole or not at all: the data goes to a temporary file in the
// same folder, is flushed to disk, and is renamed over the old file, so a crash or a full disk
// mid-write leaves the old file as it was. A path that is a symbolic link is written through: the
// file it points at gets the new content, and the link stays.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace fb {

// Writes length bytes as the new content of path. On failure the old file is untouched, no
// temporary file is left behind, and *error (when given) says what failed.
bool WriteFileAtomically(const std::filesystem::path& path, const std::uint8_t* data,
                         std::size_t length, std::string* error = nullptr);

// The same for content written piece by piece (large files never sit whole in memory). Nothing
// replaces the old file before Commit; a writer destroyed without a successful Commit removes its
// temporary file.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool Open(std::string* error = nullptr);
  // False once any write has failed; later writes do nothing.
  bool Write(const void* data, std::size_t length);
  // Flushes, closes, renames into place and flushes the folder. False when anything failed, an
  // earlier Write included; the old file is untouched unless only the last flush failed.
  bool Commit(std::string* error = nullptr);

 private:
  bool Fail(const std::string& what, int err);
  void Abandon();

  std::filesystem::path path_;
  std::filesystem::path target_;  // path_ with its links followed
  std::filesystem::path temp_;
  int fd_ = -1;
  bool failed_ = false;
  std::string error_;
};

// Tests: told the path of every file and folder flushed to disk, in order (null: no one).
void SetFileSyncObserverForTesting(std::function<void(const std::filesystem::path&)> observer);

}  // namespace fb
