// Hexloader's Intel HEX reader and writer.
#include "fuzz/hexloader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hexloader::fuzz;
  Run<CHEX>(data, size, [](CHEX&) {}, [](const Outcome&) { return true; });
  return 0;
}
