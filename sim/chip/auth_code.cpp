#include "sim/chip/auth_code.h"

namespace fb::sim {

namespace {

constexpr std::uint32_t kInitial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The chaining value after one block, as an ordinary hash would carry it on.
void Compress(std::uint32_t h[5], std::span<const std::uint8_t, kAuthBlockBytes> block) {
  std::uint32_t w[16];
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | block[4 * i + 3];
  std::uint32_t v[5] = {h[0], h[1], h[2], h[3], h[4]};
  for (int t = 0; t < 80; ++t) {
    // The schedule rolls through sixteen words.
    if (t >= 16) w[t & 15] = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    std::uint32_t f, k;
    if (t < 20) {
      f = (v[1] & v[2]) | (~v[1] & v[3]);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = v[1] ^ v[2] ^ v[3];
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (v[1] & v[2]) | (v[1] & v[3]) | (v[2] & v[3]);
      k = 0x8F1BBCDCu;
    } else {
      f = v[1] ^ v[2] ^ v[3];
      k = 0xCA62C1D6u;
    }
    std::uint32_t next = Rotl(v[0], 5) + f + v[4] + k + w[t & 15];
    v[4] = v[3];
    v[3] = v[2];
    v[2] = Rotl(v[1], 30);
    v[1] = v[0];
    v[0] = next;
  }
  for (int i = 0; i < 5; ++i) h[i] += v[i];
}

}  // namespace

std::array<std::uint8_t, kAuthCodeBytes> AuthCode(std::span<const std::uint8_t, kAuthBlockBytes> block) {
  std::uint32_t h[5] = {kInitial[0], kInitial[1], kInitial[2], kInitial[3], kInitial[4]};
  Compress(h, block);
  std::array<std::uint8_t, kAuthCodeBytes> out{};
  // The working variables are the chaining value less the initial one; E comes first.
  for (int i = 0; i < 5; ++i) {
    std::uint32_t value = h[4 - i] - kInitial[4 - i];
    for (int b = 0; b < 4; ++b) out[static_cast<std::size_t>(4 * i + b)] = static_cast<std::uint8_t>(value >> (8 * b));
  }
  return out;
}

}  // namespace fb::sim
