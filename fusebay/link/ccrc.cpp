#include "fusebay/link/ccrc.h"

#include <array>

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

std::uint32_t Run(const std::uint8_t* p, std::size_t n) {
  std::uint32_t r = 0;
  const auto& lane = kTables.lane;
  while (n >= 8) {
    std::uint32_t data = lane[0][p[0]] ^ lane[1][p[1]] ^ lane[2][p[2]] ^ lane[3][p[3]] ^
                         lane[4][p[4]] ^ lane[5][p[5]] ^ lane[6][p[6]] ^ lane[7][p[7]];
    r = (r << 8) ^ kTables.fold[r >> 24] ^ data;
    p += 8;
    n -= 8;
  }
  while (n--) r = Step(r, *p++);
  return r;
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

std::uint32_t CCRC::SignatureBitwise(std::span<const std::uint8_t> data) {
  std::uint32_t r = 0;
  for (std::uint8_t d : data) r = Step(r, d);
  return r;
}

}  // namespace fb
