#include "fusebay/link/feedback_files.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "base/atomic_file.h"

namespace fb {

bool ReadFileHead(const std::filesystem::path& path, std::size_t count, std::uint8_t* destination) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> head(count);
  if (count > 0 && !in.read(head.data(), static_cast<std::streamsize>(count))) return false;
  std::copy(head.begin(), head.end(), destination);
  return true;
}

std::filesystem::path BackupPathOf(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  std::filesystem::path backup = path;
  if (extension.empty() || extension == ".") {
    backup += "~";
  } else {
    backup.replace_extension();
    backup += ".~" + extension.substr(1);
  }
  return backup;
}

bool SaveFileWithBackup(const std::filesystem::path& path, std::size_t length,
                        const std::uint8_t* data, std::string* error) {
  // The backup is a second link to the old file (or a fresh copy) renamed to its name: a link
  // someone left at that name is replaced, never written through.
  return WriteFileAtomically(path, data, length, error, BackupPathOf(path));
}

}  // namespace fb
