/*
 * Turns the bytes of small list files into UTF-8 lines and builds the paths such files are read
 * from. ReadTextLines checks the file and its size, reads it whole and hands the bytes to
 * SplitTextLines, which also serves text already in memory. Both replace what the caller's vector
 * held.
 */
#include "fusebay/chiptools/text_lines.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/paths.h"
#include "base/text.h"

namespace fb {

void SplitTextLines(std::string_view bytes, std::vector<std::string>& lines) {
  lines.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    std::string_view line = bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Decided line by line; if the GBK conversion fails too, the raw bytes are kept.
    std::string text;
    // Our own files are UTF-8; lists written by other tools are in the code page.
    if (IsValidUtf8(line) || !GbkToUtf8(line, text)) text.assign(line);
    lines.push_back(std::move(text));
    // A closing break adds no empty entry: "A\r\nB\n" gives "A" and "B".
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
}

ErrorCode ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
  lines.clear();
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return ec::FileMissing;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return ec::FileMissing;
  if (size > kMaxListFileBytes) return ec::FileNoMemory;
  std::ifstream in(file, std::ios::binary);
  if (!in) return ec::FileMissing;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SplitTextLines(bytes, lines);
  return ec::Ok;
}

std::filesystem::path CatalogFile(const std::string& libFolder, std::string_view name) {
  // Joined without a separator, so libFolder has to end with its own.
  std::string relative = libFolder;
  relative += name;
  auto path = ProgramPath(relative);
  return path ? *path : std::filesystem::path();
}

std::string RemoveBlanks(std::string_view s) {
  std::string out;
  std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](char c) { return c != ' ' && c != '\t'; });
  return out;
}

}  // namespace fb
