// Import containers: any file is refused or unpacked within its bytes; any inner block scrambled
// and unpacked comes back the same.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vaultdesk/core/container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fb::vault;
  std::vector<std::uint8_t> file(data, data + size);
  if (UnpackImportFile(file) == UnpackResult::Ok) (void)StripExportHeader(file);
  std::vector<std::uint8_t> inner(data, data + size);
  std::vector<std::uint8_t> packed = ScrambleInner(inner);
  if (UnpackImportFile(packed) != UnpackResult::Ok || packed != inner) std::abort();
  return 0;
}
