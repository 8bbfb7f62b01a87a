#include "base/ccrc.h"

#include <array>
#include <cstdio>

namespace fb {
namespace {

// Data bits 0..7 land on register bits 0, 3, 5, 8, 10, 13, 16, 18.
constexpr std::uint32_t Spread(std::uint8_t d) {
  constexpr int kTarget[8] = {0, 3, 5, 8, 10, 13, 16, 18};
  std::uint32_t r = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (d & (1u << bit)) r |= 1u << kTarget[bit];
  return r;
}

constexpr std::uint32_t Step(std::uint32_t r, std::uint8_t d) {
  bool carry = (r & 0x80000000u) != 0;
  r = (r << 1) ^ Spread(d);
  if (carry) r ^= CCRC::kPolynomial;
  return r;
}

// The register is linear over GF(2), so eight steps split into a part that depends only on the
// register and a part that depends only on the data:
//   R8 = (R << 8) ^ Fold[R >> 24] ^ sum_i Spread(d_i) << (7 - i).
// A spread reaches bit 18 at most, so seven further shifts never reach bit 31 and never fold;
// likewise the low 24 register bits cannot reach bit 31 within eight shifts.
struct Tables {
  std::array<std::uint32_t, 256> fold{};
  std::array<std::array<std::uint32_t, 256>, 8> lane{};
};

constexpr Tables MakeTables() {
  Tables t;
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t r = b << 24;
    for (int i = 0; i < 8; ++i) r = Step(r, 0);
    t.fold[b] = r;
    for (int i = 0; i < 8; ++i) t.lane[i][b] = Spread(static_cast<std::uint8_t>(b)) << (7 - i);
  }
  return t;
}

constexpr Tables kTables = MakeTables();

// Eight bytes: the register's part and the data's part.
inline std::uint32_t Block(std::uint32_t r, const std::uint8_t* p) {
  const auto& lane = kTables.lane;
  const std::uint32_t data = lane[0][p[0]] ^ lane[1][p[1]] ^ lane[2][p[2]] ^ lane[3][p[3]] ^ lane[4][p[4]] ^
                             lane[5][p[5]] ^ lane[6][p[6]] ^ lane[7][p[7]];
  return (r << 8) ^ kTables.fold[r >> 24] ^ data;
}

std::uint32_t Continue(std::uint32_t r, const std::uint8_t* p, std::size_t n) {
  for (; n >= 8; p += 8, n -= 8) r = Block(r, p);
  while (n--) r = Step(r, *p++);
  return r;
}

// x^k mod G and products mod G, G being x^32 plus the feedback word: the register after k zero
// bits is the register times x^k.
std::uint32_t MulMod(std::uint32_t a, std::uint32_t b) {
  std::uint32_t r = 0;
  for (int bit = 31; bit >= 0; --bit) {
    r = Step(r, 0);
    if (b & (1u << bit)) r ^= a;
  }
  return r;
}

std::uint32_t XPow(std::uint64_t k) {
  std::uint32_t result = 1, base = 2;
  for (; k; k >>= 1) {
    if (k & 1) result = MulMod(result, base);
    base = MulMod(base, base);
  }
  return result;
}

// Long runs go as two halves side by side, so that the two registers' chains overlap.
constexpr std::size_t kSplitFrom = 4096;

std::uint32_t Run(const std::uint8_t* p, std::size_t n) {
  if (n < kSplitFrom) return Continue(0, p, n);
  const std::size_t half = (n / 2) & ~std::size_t{7};
  const std::uint8_t* b = p + half;
  std::uint32_t ra = 0, rb = 0;
  for (std::size_t i = 0; i < half; i += 8) {
    ra = Block(ra, p + i);
    rb = Block(rb, b + i);
  }
  rb = Continue(rb, b + half, n - 2 * half);
  return CCRC::Combine(ra, rb, n - half);
}

}  // namespace

void CCRC::Calculate(const std::uint8_t* data, std::size_t count, std::uint8_t result[4]) {
  register_ = data ? Run(data, count) : 0;
  result[0] = static_cast<std::uint8_t>(register_ >> 24);
  result[1] = static_cast<std::uint8_t>(register_ >> 16);
  result[2] = static_cast<std::uint8_t>(register_ >> 8);
  result[3] = static_cast<std::uint8_t>(register_);
}

std::uint32_t CCRC::Signature(std::span<const std::uint8_t> data) {
  return Run(data.data(), data.size());
}

std::uint32_t CCRC::Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
  return MulMod(first, XPow(secondLength)) ^ second;  // one shift per byte
}

std::uint32_t CCRC::SignatureBitwise(std::span<const std::uint8_t> data) {
  std::uint32_t r = 0;
  for (std::uint8_t d : data) r = Step(r, d);
  return r;
}

std::string CCRC::Text(std::uint32_t signature) {
  char pairs[16];
  std::snprintf(pairs, sizeof pairs, "%02X %02X %02X %02X", signature >> 24, (signature >> 16) & 0xFF,
                (signature >> 8) & 0xFF, signature & 0xFF);
  return pairs;
}

}  // namespace fb
