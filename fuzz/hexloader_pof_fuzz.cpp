// Hexloader's POF reader and writer, with a user-flash area beside the main one.
#include "fuzz/hexloader_fuzz.h"

namespace {

hexloader::fuzz::Area& UserFlash() {
  static hexloader::fuzz::Area flash({{0, 0x20}, {0x100, 0x10}});
  return flash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hexloader::fuzz;
  Run<CPof>(data, size, [&](CPof& pof) { pof.SetUFMData(size % 2 ? &*UserFlash() : nullptr); },
            [](const Outcome&) { return true; });
  return 0;
}
