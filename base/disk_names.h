#pragma once
// File names as they are on disk. Inside the program names are UTF-8; files copied from a Chinese
// Windows system (an archive, a stick) keep names written in GBK, which are no UTF-8 and which
// the window's file dialogs do not list. Such a file is shown and chosen by its name in UTF-8 and
// opened by the name it has on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fb {

// The regular files of folder whose names are GBK and not UTF-8, by their names in UTF-8, sorted.
// Empty when the folder cannot be read.
std::vector<std::string> GbkNamedFiles(const std::filesystem::path& folder);

// The path a file has on disk: path itself when something is there, else path with its last part
// written in GBK when that exists; otherwise path unchanged.
std::filesystem::path OnDiskPath(const std::filesystem::path& path);

// The file a case-blind system (Windows, where the user's names come from) would take path for:
// path itself when it or its GBK form is there, else the first name of the folder (in UTF-8, a GBK
// name as such) that differs from path's only in the case of the letters A to Z. A save asks
// before it replaces that file, and writes that file rather than a second one beside it. nullopt
// when there is none.
std::optional<std::filesystem::path> SameNameOnDisk(const std::filesystem::path& path);

// Whether file is there and read-only: no write right in its mode (a file its owner guarded
// against a stray save, which even the superuser may replace but a save of ours leaves alone), or
// none for this user.
bool IsReadOnlyFile(const std::filesystem::path& file);

}  // namespace fb
