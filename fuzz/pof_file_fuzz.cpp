// The POF layer's reads on any file: no overrun, and a failed read leaves the bytes alone.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/pof/pof_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = fb::fuzz::FuzzFolderPath() / "input.pof";
  fb::fuzz::WriteFuzzFile(file, data, size);
  // The zone layout's size from the input, so small and large buffers are both tried.
  const std::size_t zoneBytes = size ? 1 + data[0] * 4u : 16;
  std::vector<std::uint8_t> zones(zoneBytes, 0xA5), flash(64, 0x5A);
  std::string message;
  std::uint8_t b = 0;
  if (fb::pof::ReadPof(file, zones, "EPM3032A", message, b) != fb::ec::Ok) {
    for (std::uint8_t v : zones)
      if (v != 0xA5) std::abort();
  }
  if (message.size() >= fb::pof::kMessageBytes) std::abort();
  const std::uint32_t offset = size > 1 ? data[1] : 0;
  if (fb::pof::ReadPofUserFlash(file, offset, flash) != fb::ec::Ok) {
    for (std::uint8_t v : flash)
      if (v != 0x5A) std::abort();
  }
  return 0;
}
