/*
 * Judges a file by its header and total length, before any key is derived.
 */
#include "platform/sealgen/qve_head.h"

#include <cstring>

namespace fb::sealgen {

std::uint32_t QveRoundsOf(std::span<const std::uint8_t> head) {
  return std::uint32_t{head[4]} | std::uint32_t{head[5]} << 8 | std::uint32_t{head[6]} << 16 |
         std::uint32_t{head[7]} << 24;
}

bool QveHeadFits(std::span<const std::uint8_t> head, std::uint64_t length) {
  // The size check comes first, since the signature and rounds are read without further bounds
  // checks.
  if (length < kQveOverhead || head.size() < kQveHeaderSize) return false;
  if (std::memcmp(head.data(), kQveMagic, sizeof kQveMagic) != 0) return false;
  const std::uint32_t rounds = QveRoundsOf(head);
  return rounds >= kQveMinRounds && rounds <= kQveMaxRounds;
}

}  // namespace fb::sealgen
