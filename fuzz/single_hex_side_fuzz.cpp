/*
 * Runs the shared driver on the additional area's side-file reader.
 */
#include "fuzz/single_hex_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fb::fuzz::RunSingle(fb::fuzz::SingleReader::Side, data, size);
  return 0;
}
