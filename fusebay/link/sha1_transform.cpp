/*
 * Computes a 20-byte code from one 64-byte block and clears secret bytes from memory.
 * Sha1Transform keeps nothing between calls and wipes only its own schedule; the block and the
 * code remain the caller's, to be cleared with WipeSecret where they are secret.
 */
#include "fusebay/link/sha1_transform.h"

#include <array>
#include <bit>

namespace fb {

void Sha1Transform(std::span<const std::uint8_t, kSha1BlockBytes> block,
                   std::span<std::uint8_t, kSha1CodeBytes> out) {
  std::array<std::uint32_t, 80> w{};
  for (std::size_t t = 0; t < 16; ++t)
    w[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
           std::uint32_t{block[4 * t + 2]} << 8 | std::uint32_t{block[4 * t + 3]};
  for (std::size_t t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  std::uint32_t a = 0x67452301u, b = 0xEFCDAB89u, c = 0x98BADCFEu, d = 0x10325476u, e = 0xC3D2E1F0u;
  for (std::size_t t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    switch (t / 20) {
      case 0: f = (b & c) ^ (~b & d), k = 0x5A827999u; break;
      case 1: f = b ^ c ^ d, k = 0x6ED9EBA1u; break;
      case 2: f = (b & c) ^ (b & d) ^ (c & d), k = 0x8F1BBCDCu; break;
      default: f = b ^ c ^ d, k = 0xCA62C1D6u; break;
    }
    const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
    // The order matters: each variable takes its neighbour's old value, and temp is worked out
    // first because it needs the old a and e.
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = temp;
  }
  // The chips take the state as it stands, the last variable first.
  const std::uint32_t words[5] = {e, d, c, b, a};
  // A word 0x67452301 is stored as 01 23 45 67.
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(words[i] >> (8 * j));
  // The schedule holds the block, which may be a secret.
  volatile std::uint32_t* wipe = w.data();
  for (std::size_t t = 0; t < w.size(); ++t) wipe[t] = 0;
}

void WipeSecret(std::span<std::uint8_t> bytes) {
  // Without volatile the compiler could drop these stores, as nothing need read the bytes
  // afterwards.
  volatile std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

}  // namespace fb
