#pragma once
// The ".qve" file: an export container sealed with AES-256-GCM under a key derived from a
// passphrase (PBKDF2-HMAC-SHA256). Everything before the sealed bytes is authenticated with them,
// so any changed byte, a wrong passphrase or a cut file is refused as a whole.
//
//   0..3    "QVE" and format version 1
//   4..7    PBKDF2 rounds, 32-bit, low byte first
//   8..23   salt
//   24..35  nonce
//   36..    the sealed container
//   last 16 the authentication tag

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

struct QveHeader {
  std::uint32_t rounds = 0;
  std::span<const std::uint8_t> salt;
  std::span<const std::uint8_t> nonce;
  std::span<const std::uint8_t> sealed;  // without the tag
  std::span<const std::uint8_t> tag;
};

// The parts of a file, or nullopt when it is not one (signature, size, rounds out of range).
std::optional<QveHeader> ParseQve(std::span<const std::uint8_t> file);

// Seals container bytes; empty when the passphrase is empty or the crypto library fails.
std::vector<std::uint8_t> SealQve(std::span<const std::uint8_t> container, std::string_view passphrase,
                                  std::uint32_t rounds = kQveRounds);

// The container sealed in file, or nullopt when the file is malformed, the passphrase is empty or
// wrong, or any byte was changed.
std::optional<std::vector<std::uint8_t>> OpenQve(std::span<const std::uint8_t> file,
                                                 std::string_view passphrase);

}  // namespace fb::sealgen
