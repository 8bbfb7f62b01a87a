// Fuzzes the EPROM detection's lists: the bytes are an "EP2" table (and, line by line, "EP1"
// names). Besides "no crash": every candidate is the tail of a line of the table, and every
// algorithm file name an "EP1" line gives is a bare name.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/chiptools/eprom_detect.h"
#include "fusebay/chiptools/text_lines.h"
#include "base/paths.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int algorithm = data[0] % 8;
  std::vector<std::string> lines;
  fb::SplitTextLines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), lines);
  // The ID texts probed: each line's second field as read, and with one zero byte more.
  std::vector<std::string> ids = {"", "1E8C", "FFFF"};
  for (const std::string& line : lines) {
    const std::size_t a = line.find(','), b = a == std::string::npos ? a : line.find(',', a + 1);
    if (b != std::string::npos) {
      ids.push_back(line.substr(a + 1, b - a - 1));
      ids.push_back(ids.back() + "00");
    }
    const std::string file = fb::EpromAlgorithmFile(line);
    Check(file.empty() || (fb::IsBareName(file) && file == line + ".bl"));
  }
  for (const std::string& id : ids) {
    for (const std::string& c : fb::MatchIdList(lines, algorithm, id)) {
      bool tail = false;
      for (const std::string& line : lines) tail = tail || (line.size() >= c.size() && line.ends_with(c));
      Check(tail);
      std::string maker, chip;
      if (fb::SplitCandidate(c, maker, chip)) Check(!maker.empty() && !chip.empty() && maker.find(' ') == std::string::npos);
    }
  }
  return 0;
}
