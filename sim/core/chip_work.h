#pragma once
// What the chip in the socket got beside its memory, in the order it got it: the data of each
// power-on, each erase (a sector erase with its address), each protect and unprotect with the
// bytes that came with it, and what the chip answered. Tests compare it between two ways of doing
// the same work. It is the chip's own view, kept in memory by the unit only (neither in the state
// folder nor in the traffic log), so a password chip's password stands in it as the chip got it.

#include <cstdint>
#include <string>
#include <vector>

namespace fb::sim {

enum class ChipWorkKind : std::uint8_t { PowerOn, Erase, EraseSector, Protect, Unprotect };

struct ChipWork {
  ChipWorkKind kind = ChipWorkKind::PowerOn;
  std::vector<std::uint8_t> bytes;  // the power-on data; the protect or unprotect parameters
  std::uint32_t address = 0;        // a sector erase's device address
  std::uint8_t status = 0;          // the chip's answer
  bool operator==(const ChipWork&) const = default;
};

// "power-on 02 5A 00", "sector erase at 0x1000", "protect 5A (refused: 0xE1)".
std::string ChipWorkText(const ChipWork& work);

}  // namespace fb::sim
