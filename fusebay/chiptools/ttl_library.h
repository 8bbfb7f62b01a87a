#pragma once
// The logic-chip vector library "TestTC.lib": a line "@name" opens a chip's section; section line
// 0 is the pin count, line 1 is not read, lines 2 on are test vectors (6 label characters, then
// one character per chip pin). An empty vector line ends a test run.

#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "fusebay/link/basic_info.h"

namespace fb {

inline constexpr std::string_view kTtlLibraryName = "TestTC.lib";
inline constexpr int kVectorLabel = 6;

class CTtlLibrary {
 public:
  // FileMissing / FileNoMemory as the list reader says.
  [[nodiscard]] ErrorCode Load(const std::string& libFolder);
  void LoadText(std::string_view text);

  // The names of every "@" line, in file order, unchanged.
  std::vector<std::string> ChipNames() const;
  // The lines after the first "@" line whose name matches (blanks at both ends removed, letter
  // case ignored) up to the next "@" line; false when no section matches.
  bool Section(std::string_view name, std::vector<std::string>& lines) const;

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Section line 0 as a pin count; 0 when it is not a number of 1 to 48.
int SectionPinCount(const std::vector<std::string>& section);

}  // namespace fb
