#include "fusebay/link/feedback_files.h"

#include <algorithm>
#include <fstream>
#include <system_error>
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
  namespace fs = std::filesystem;
  const fs::path backup = BackupPathOf(path);
  std::error_code ec;
  // The old file gains its backup name as a second link first, so that the path always holds a
  // whole file: the old one until the new one is renamed over it.
  if (fs::exists(path, ec)) {
    fs::remove(backup, ec);
    fs::create_hard_link(path, backup, ec);
    if (ec) {
      ec.clear();
      fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
      if (error) *error = "cannot keep a backup of " + path.string() + ": " + ec.message();
      return false;
    }
  }
  return WriteFileAtomically(path, data, length, error);
}

}  // namespace fb
