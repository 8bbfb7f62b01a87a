#pragma once
// The head of a ".qve" file (qve_file.h) and what it tells of a file before the rest is read: a
// host that must read a sealed file whole judges it by these bytes and its length first. No
// crypto library is needed for it.
//
//   0..3    "QVE" and format version 1
//   4..7    PBKDF2 rounds, 32-bit, low byte first
//   8..23   salt
//   24..35  nonce
//   36..    the sealed container
//   last 16 the authentication tag

#include <cstdint>
#include <span>

namespace fb::sealgen {

inline constexpr std::uint8_t kQveMagic[4] = {'Q', 'V', 'E', 1};
inline constexpr std::size_t kQveSaltSize = 16;
inline constexpr std::size_t kQveNonceSize = 12;
inline constexpr std::size_t kQveTagSize = 16;
inline constexpr std::size_t kQveHeaderSize = 4 + 4 + kQveSaltSize + kQveNonceSize;
inline constexpr std::size_t kQveOverhead = kQveHeaderSize + kQveTagSize;

// Rounds of a new file, and the range a file may ask for: a file cannot make the opening cheap
// to guess at nor make it take minutes.
inline constexpr std::uint32_t kQveRounds = 200'000;
inline constexpr std::uint32_t kQveMinRounds = 10'000;
inline constexpr std::uint32_t kQveMaxRounds = 2'000'000;

// Whether a file of length bytes that begins with head (at least its first kQveHeaderSize bytes)
// can be a ".qve" file: signature and version, rounds in range, room for the tag.
bool QveHeadFits(std::span<const std::uint8_t> head, std::uint64_t length);
// The rounds a head asks for (head: at least 8 bytes).
std::uint32_t QveRoundsOf(std::span<const std::uint8_t> head);

}  // namespace fb::sealgen
