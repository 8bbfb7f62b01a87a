/*
 * Keeps the vector library as plain lines and scans them anew for each request, with no index to
 * maintain. Load or LoadText replaces the lines, ChipNames and Section read them, and
 * SectionPinCount interprets the first line of a section that Section has copied out.
 */
#include "fusebay/chiptools/ttl_library.h"

#include <charconv>

#include "fusebay/chiptools/text_lines.h"
#include "base/text.h"

namespace fb {

ErrorCode CTtlLibrary::Load(const std::string& libFolder) {
  return ReadTextLines(CatalogFile(libFolder, kTtlLibraryName), lines_);
}

void CTtlLibrary::LoadText(std::string_view text) { SplitTextLines(text, lines_); }

std::vector<std::string> CTtlLibrary::ChipNames() const {
  std::vector<std::string> names;
  for (const std::string& line : lines_)
    if (line.starts_with('@')) names.push_back(line.substr(1));
  return names;
}

bool CTtlLibrary::Section(std::string_view name, std::vector<std::string>& lines) const {
  lines.clear();
  const std::string wanted = ToUpperAscii(TrimBlanks(name));
  std::size_t i = 0;
  while (i < lines_.size() &&
         !(lines_[i].starts_with('@') && ToUpperAscii(TrimBlanks(std::string_view(lines_[i]).substr(1))) == wanted))
    ++i;
  // The first match ends the search, so a second section of the same name is not reached.
  if (i == lines_.size()) return false;
  for (++i; i < lines_.size() && !lines_[i].starts_with('@'); ++i) lines.push_back(lines_[i]);
  return true;
}

int SectionPinCount(const std::vector<std::string>& section) {
  if (section.empty()) return 0;
  std::string_view text = TrimBlanks(section[0]);
  int pins = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pins);
  // The whole trimmed line must be the number: "24" gives 24, "24 pins" gives 0.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return pins >= 1 && pins <= kSocketPins ? pins : 0;
}

}  // namespace fb
