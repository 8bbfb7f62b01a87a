/*
 * Puts the binary loader through the shared load checks, skipping inputs under eight bytes.
 */
#include "fuzz/data_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fb::fuzz::Run(fb::fuzz::Reader::Binary, data, size);
  return 0;
}
