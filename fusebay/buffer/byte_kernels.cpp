/*
 * Sums, masks, fills, byte-swaps, compares and searches byte arrays given by pointer and length.
 * The sums, the even/odd functions and AllEqual handle eight bytes as one 64-bit word, then finish
 * the last zero to seven bytes singly. Both sums add even and odd bytes in separate 16-bit lanes
 * that FoldLanes empties into a 64-bit total, and both even/odd functions take their word from
 * Alternating. Nothing is kept between calls.
 */
#include "fusebay/buffer/byte_kernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fb::bytes {
namespace {

constexpr std::uint64_t kEvenLanes = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t kLowBits = 0x0101010101010101ull;
// Sixteen-bit lanes gain at most 2 x 255 per word, so 128 words never overflow them.
constexpr std::size_t kWordsPerFold = 128;

// memcpy lets p be any address; reading through a 64-bit pointer would need an aligned one.
std::uint64_t Load(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

void Store(std::uint8_t* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

// Adds neighbouring lanes into two 32-bit sums, then adds those. Four lanes of 128 x 255 = 32640
// come to 130560, more than 16 bits hold, hence the widening first.
std::uint64_t FoldLanes(std::uint64_t lanes) {
  lanes = (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
  return (lanes & 0xFFFFFFFFull) + (lanes >> 32);
}

// A word whose bytes at even buffer offsets hold even and the others odd.
std::uint64_t Alternating(std::uint64_t firstOffset, std::uint8_t even, std::uint8_t odd) {
  // Filled in memory order, so the pattern lands on the right offsets whatever the machine's byte
  // order.
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = ((firstOffset + i) & 1) ? odd : even;
  return Load(b);
}

}  // namespace

std::uint64_t Sum(const std::uint8_t* data, std::size_t count) {
  std::uint64_t total = 0;
  while (count >= 8) {
    std::size_t words = std::min(count / 8, kWordsPerFold);
    std::uint64_t a = 0, b = 0;
    for (std::size_t i = 0; i < words; ++i) {
      std::uint64_t w = Load(data + 8 * i);
      a += w & kEvenLanes;
      b += (w >> 8) & kEvenLanes;
    }
    total += FoldLanes(a) + FoldLanes(b);
    data += 8 * words;
    count -= 8 * words;
  }
  while (count--) total += *data++;
  return total;
}

std::uint64_t SumUnflagged(const std::uint8_t* data, const std::uint8_t* props, std::size_t count,
                           std::uint8_t skipBits) {
  std::uint64_t total = 0;
  while (count >= 8) {
    std::size_t words = std::min(count / 8, kWordsPerFold);
    std::uint64_t a = 0, b = 0;
    for (std::size_t i = 0; i < words; ++i) {
      // Multiplying by kLowBits copies skipBits into all eight bytes, so one AND tests eight
      // property bytes.
      std::uint64_t flags = Load(props + 8 * i) & (skipBits * kLowBits);
      // Each flagged byte becomes 0x80 or more, each clear byte 0x00; spread that to 0xFF.
      std::uint64_t hit = ((flags | ((flags & ~(0x80 * kLowBits)) + (0x7F * kLowBits))) >> 7) & kLowBits;
      // For a flag byte 0x04, 0x04 + 0x7F = 0x83 has its top bit set, so hit is 1 and the mask
      // 0xFF drops the data byte; 0x00 gives 0x7F and hit 0. The largest sum is 0x7F + 0x7F =
      // 0xFE, so no carry reaches the next byte.
      std::uint64_t w = Load(data + 8 * i) & ~(hit * 0xFF);
      a += w & kEvenLanes;
      b += (w >> 8) & kEvenLanes;
    }
    total += FoldLanes(a) + FoldLanes(b);
    data += 8 * words;
    props += 8 * words;
    count -= 8 * words;
  }
  for (; count; --count, ++data, ++props)
    if (!(*props & skipBits)) total += *data;
  return total;
}

void MaskEvenOffsets(std::uint8_t* data, std::size_t count, std::uint64_t firstOffset,
                     std::uint8_t mask) {
  if (mask == 0xFF) return;
  const std::uint64_t pattern = Alternating(firstOffset, mask, 0xFF);
  for (; count >= 8; data += 8, count -= 8) Store(data, Load(data) & pattern);
  // data has moved on by multiples of eight, which keeps the parity, so firstOffset + i still
  // tells even from odd.
  for (std::size_t i = 0; i < count; ++i)
    if (((firstOffset + i) & 1) == 0) data[i] &= mask;
}

void FillAlternating(std::uint8_t* data, std::size_t count, std::uint64_t firstOffset,
                     std::uint8_t even, std::uint8_t odd) {
  if (even == odd) {
    std::memset(data, even, count);
    return;
  }
  const std::uint64_t pattern = Alternating(firstOffset, even, odd);
  for (; count >= 8; data += 8, count -= 8) Store(data, pattern);
  for (std::size_t i = 0; i < count; ++i) data[i] = ((firstOffset + i) & 1) ? odd : even;
}

void ReverseGroups(std::uint8_t* data, std::size_t count, int groupBytes) {
  switch (groupBytes) {
    case 2:
      for (std::size_t i = 0; i + 2 <= count; i += 2) std::swap(data[i], data[i + 1]);
      break;
    case 4:
      for (std::size_t i = 0; i + 4 <= count; i += 4) {
        std::uint32_t w;
        std::memcpy(&w, data + i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(data + i, &w, 4);
      }
      break;
    case 8:
      for (std::size_t i = 0; i + 8 <= count; i += 8) Store(data + i, __builtin_bswap64(Load(data + i)));
      break;
    default:
      break;
  }
}

// An empty range counts as equal.
bool AllEqual(const std::uint8_t* data, std::size_t count, std::uint8_t value) {
  const std::uint64_t pattern = value * kLowBits;
  for (; count >= 8; data += 8, count -= 8)
    if (Load(data) != pattern) return false;
  for (; count; --count)
    if (*data++ != value) return false;
  return true;
}

std::size_t Find(const std::uint8_t* data, std::size_t count, const std::uint8_t* pattern, std::size_t len) {
  // An empty pattern counts as not found, so the code below can rely on pattern[0].
  if (len == 0 || len > count) return count;
  if (len == 1) {
    const void* hit = std::memchr(data, pattern[0], count);
    return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data) : count;
  }
  // Knuth-Morris-Pratt: border[k] is the longest proper border of pattern[0..k].
  std::vector<std::size_t> border(len, 0);
  for (std::size_t k = 1, b = 0; k < len; ++k) {
    while (b > 0 && pattern[k] != pattern[b]) b = border[b - 1];
    if (pattern[k] == pattern[b]) ++b;
    border[k] = b;
  }
  // Pattern 00 00 01 has borders 0, 1, 0. In data 00 00 00 01 the third zero fails against 01,
  // matched falls from 2 to 1 and climbs back to 2, then 01 completes the match and 3 + 1 - 3 = 1
  // is returned.
  std::size_t matched = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t c = data[i];
    while (matched > 0 && c != pattern[matched]) matched = border[matched - 1];
    if (c == pattern[matched] && ++matched == len) return i + 1 - len;
  }
  return count;
}

}  // namespace fb::bytes
