#pragma once
// The code the simulated authentication chips expect: one SHA-1 compression of a 64-byte block
// from the standard initial values, given as the five working variables after the 80 rounds
// (without the final addition), E first, each least significant byte first. The programmer works
// it out on its own, so it is computed here independently of the host's code.

#include <array>
#include <cstdint>
#include <span>

namespace fb::sim {

inline constexpr std::size_t kAuthBlockBytes = 64;
inline constexpr std::size_t kAuthCodeBytes = 20;

std::array<std::uint8_t, kAuthCodeBytes> AuthCode(std::span<const std::uint8_t, kAuthBlockBytes> block);

}  // namespace fb::sim
