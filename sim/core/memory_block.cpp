/*
 * Keeps a block as plain hexadecimal text and takes it back only at the exact size asked for.
 */
#include "sim/core/memory_block.h"

#include "sim/core/hex_text.h"

namespace fb::sim {

std::string InlineBlocks::Keep(const MemoryBlock& block) { return ToHex(block.Bytes()); }

bool InlineBlocks::Take(std::string_view value, std::size_t size, MemoryBlock& block) {
  std::vector<std::uint8_t> bytes;
  // block is assigned only after both checks, so a failed Take leaves it as it was.
  if (!FromHex(value, bytes) || bytes.size() != size) return false;
  block = MemoryBlock(std::move(bytes));
  return true;
}

}  // namespace fb::sim
