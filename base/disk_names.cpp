/*
 * Matches the UTF-8 names the program uses with folder entries whose names are stored in GBK. An
 * entry counts as GBK only when it is not valid UTF-8 and converts. OnDiskPath finds the spelling
 * that exists, and SameNameOnDisk starts from it before it scans the folder for a name differing
 * in case.
 */
#include "base/disk_names.h"

#include <sys/stat.h>
#include <unistd.h>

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
  // symlink_status does not follow links, so a dangling link still counts as a taken name.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
  std::string gbk;
  const std::string name = path.filename().string();
  // A name that is the same in both encodings, such as plain ASCII, has no second spelling to look
  // for.
  if (name.empty() || !Utf8ToGbk(name, gbk) || gbk == name) return path;
  std::filesystem::path onDisk = path.parent_path() / gbk;
  return std::filesystem::exists(std::filesystem::symlink_status(onDisk, error)) ? onDisk : path;
}

std::optional<std::filesystem::path> SameNameOnDisk(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(OnDiskPath(path), error))) return path;
  const std::string name = path.filename().string();
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string entry = it->path().filename().string();
    std::string utf8;
    // Compared and returned in UTF-8, so the result may need OnDiskPath before it can be opened.
    if (!IsValidUtf8(entry) && GbkToUtf8(entry, utf8)) entry = std::move(utf8);
    if (EqualsNoCase(entry, name)) names.push_back(std::move(entry));
  }
  if (names.empty()) return std::nullopt;
  // The same name each time, whatever order the folder lists them in.
  return path.parent_path() / *std::min_element(names.begin(), names.end());
}

bool IsReadOnlyFile(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  // With no write bit set the file is read-only even for root, whom access would let write.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file.c_str(), W_OK) != 0;
}

}  // namespace fb
