#pragma once
// File names as they are on disk. Inside the program names are UTF-8; files copied from a Chinese
// Windows system (an archive, a stick) keep names written in GBK, which are no UTF-8 and which
// the window's file dialogs do not list. Such a file is shown and chosen by its name in UTF-8 and
// opened by the name it has on disk.

#include <filesystem>
#include <string>
#include <vector>

namespace fb {

// The regular files of folder whose names are GBK and not UTF-8, by their names in UTF-8, sorted.
// Empty when the folder cannot be read.
std::vector<std::string> GbkNamedFiles(const std::filesystem::path& folder);

// The path a file has on disk: path itself when something is there, else path with its last part
// written in GBK when that exists; otherwise path unchanged.
std::filesystem::path OnDiskPath(const std::filesystem::path& path);

}  // namespace fb
