#pragma once
// A PLD chip's security fuse: one byte at the start of zone 3, blank (1) on a new or erased chip.
// The value that sets it is written here once: the PLD engine programs it, the offline builder puts
// it into a GAL's project, and the simulated chip tells by it whether its security is set.

#include <cstdint>

namespace fb {

inline constexpr std::uint8_t kPldSecuritySet = 0;

// Whether the fuse byte a chip holds (or a design asks for) sets the chip's security.
constexpr bool PldSecuritySet(std::uint8_t fuse) { return fuse == kPldSecuritySet; }

}  // namespace fb
