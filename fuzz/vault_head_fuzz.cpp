// The directory reader's head parse: any head and any information bytes give an entry or a
// refusal, never a read outside them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "vaultdesk/core/project_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fb::vault;
  if (size < 1) return 0;
  const Medium m = data[0] & 1 ? Medium::Cf : Medium::Flash;
  std::span<const std::uint8_t> head(data + 1, std::min<std::size_t>(size - 1, kHeadRead));
  CProjectFileInfo e;
  e.size = size * 2;
  (void)ParseHead(head, m, e, [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    // The project's bytes: the input again, then zeros.
    for (std::size_t i = 0; i < n; ++i) out[i] = offset + i < size ? data[offset + i] : 0;
    return true;
  });
  return 0;
}
