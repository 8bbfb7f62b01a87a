// Hexloader's JEDEC reader and writer. Only fuses of 0 and 1 survive a trip through a file.
#include <algorithm>

#include "fuzz/hexloader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hexloader::fuzz;
  Run<CJed>(data, size, [](CJed&) {}, [](const Outcome& o) {
    return std::all_of(o.contents.begin(), o.contents.end(),
                       [](const auto& b) { return std::all_of(b.begin(), b.end(), [](auto v) { return v <= 1; }); });
  });
  return 0;
}
