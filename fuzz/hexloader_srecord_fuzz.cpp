// Hexloader's S-record reader and writer.
#include "fuzz/hexloader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hexloader::fuzz;
  // The last lambda returns true, so each input that loads is also written out and read back.
  Run<CS19>(data, size, [](CS19&) {}, [](const Outcome&) { return true; });
  return 0;
}
