#include "base/disk_names.h"

#include <algorithm>
#include <system_error>

#include "base/text.h"

namespace fb {

std::vector<std::string> GbkNamedFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::string utf8;
    if (IsValidUtf8(name) || !GbkToUtf8(name, utf8)) continue;
    std::error_code kind;
    if (it->is_regular_file(kind)) names.push_back(utf8);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path OnDiskPath(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
  std::string gbk;
  const std::string name = path.filename().string();
  if (name.empty() || !Utf8ToGbk(name, gbk) || gbk == name) return path;
  std::filesystem::path onDisk = path.parent_path() / gbk;
  return std::filesystem::exists(std::filesystem::symlink_status(onDisk, error)) ? onDisk : path;
}

}  // namespace fb
