/*
 * Puts one record of chip work into a line of text, leaving out the answer when it is kStatusDone.
 */
#include "sim/core/chip_work.h"

#include "sim/core/hex_text.h"
#include "sim/core/packet.h"

namespace fb::sim {

std::string ChipWorkText(const ChipWork& work) {
  // Indexed by the value of ChipWorkKind, so the names must keep the enum's order.
  static const char* const kNames[] = {"power-on", "erase", "sector erase", "protect", "unprotect"};
  std::string text = kNames[static_cast<std::size_t>(work.kind)];
  if (work.kind == ChipWorkKind::EraseSector) text += " at " + HexNumber(work.address);
  for (std::uint8_t b : work.bytes) text += " " + ToHex(std::span(&b, 1));
  if (work.status != kStatusDone) text += " (answered " + HexNumber(work.status) + ")";
  return text;
}

}  // namespace fb::sim
