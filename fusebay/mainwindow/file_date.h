#pragma once
// A file's date as the main window labels show it.

#include <filesystem>
#include <string>

namespace fb {

enum class FileDateKind { Creation = 0, LastWrite = 1, LastAccess = 2 };

// "yyyy.mm.dd" when dotted, else "yymmdd", in local time; today's date when the file does not
// exist. Where the file system keeps no creation time, the last write stands in for it.
std::string GetFileDateText(const std::filesystem::path& file, FileDateKind which, bool dotted);

}  // namespace fb
