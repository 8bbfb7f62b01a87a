#pragma once
// Small list files of the catalogue folder ("EP1", "EP2", "TestTC.lib"): read whole into lines,
// code-page text turned into UTF-8 at this edge.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "base/text.h"  // TrimBlanks

namespace fb {

// Files larger than this are not lists of ours.
inline constexpr std::uintmax_t kMaxListFileBytes = 4u << 20;

// One line per entry; CR LF or LF, a final line without its break counts. FileMissing when the
// file cannot be opened as a regular file, FileNoMemory when it is too large.
[[nodiscard]] ErrorCode ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines);
// The same from bytes (GBK, or UTF-8 where the bytes are valid UTF-8).
void SplitTextLines(std::string_view bytes, std::vector<std::string>& lines);
// A file of the model's catalogue folder: program folder + Folders.LibFolder + name.
std::filesystem::path CatalogFile(const std::string& libFolder, std::string_view name);

// Removes every blank.
std::string RemoveBlanks(std::string_view s);

}  // namespace fb
