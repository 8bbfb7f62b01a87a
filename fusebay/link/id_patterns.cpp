#include "fusebay/link/id_patterns.h"

#include <algorithm>
#include <bit>

namespace fb {
namespace {

// The bits of the byte an entry compares.
std::uint8_t ComparedBits(int entry) {
  return static_cast<std::uint8_t>(((entry & kIdHighWildcard) ? 0x00 : 0xF0) | ((entry & kIdLowWildcard) ? 0x00 : 0x0F));
}

std::size_t PatternBytes(const tgIdPattern& p) { return static_cast<std::size_t>(std::clamp(p.Count, 0, kMaxIdBytes)); }

// A pattern with the bits compared at each of its bytes.
struct Masked {
  std::vector<std::uint8_t> value, mask;
  bool Compares() const { return std::any_of(mask.begin(), mask.end(), [](std::uint8_t m) { return m != 0; }); }
};

// The forms a pattern matches in under the tolerance: the pattern with each largest set of bytes
// whose weights fit the tolerance left uncompared.
std::vector<Masked> Variants(const tgIdPattern& p, int tolerance) {
  const std::size_t c = PatternBytes(p);
  Masked whole;
  for (std::size_t j = 0; j < c; ++j) {
    whole.value.push_back(static_cast<std::uint8_t>(p.Bytes[j] & 0xFF));
    whole.mask.push_back(ComparedBits(p.Bytes[j]));
  }
  // Only the last bytes weigh little enough to be missed: byte c - w weighs w.
  const std::size_t k = std::min<std::size_t>(c, static_cast<std::size_t>(std::clamp(tolerance, 0, 8)));
  auto weight = [&](unsigned set) {
    int w = 0;
    for (std::size_t i = 0; i < k; ++i)
      if (set & (1u << i)) w += static_cast<int>(i) + 1;  // bit i: the byte of weight i + 1
    return w;
  };
  std::vector<Masked> out;
  for (unsigned set = 0; set < (1u << k); ++set) {
    if (weight(set) > tolerance) continue;
    bool largest = true;
    for (std::size_t i = 0; i < k && largest; ++i)
      if (!(set & (1u << i)) && weight(set | (1u << i)) <= tolerance) largest = false;
    if (!largest) continue;
    Masked v = whole;
    for (std::size_t i = 0; i < k; ++i)
      if (set & (1u << i)) v.mask[c - 1 - i] = 0;
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

bool IdByteMatches(int entry, std::uint8_t byte) {
  const std::uint8_t bits = ComparedBits(entry);
  return (byte & bits) == (entry & bits);
}

int IdTolerance(const CBasicInfo& chip) {
  if (chip.Rules.Mcu()) return 0;
  const int patterns = std::clamp(chip.IdCount, 0, kMaxIdPatterns);
  return patterns <= 2 ? 0 : patterns <= 4 ? 1 : 3;
}

bool IdPatternMatches(const tgIdPattern& pattern, std::span<const std::uint8_t> id, int tolerance) {
  const std::size_t c = PatternBytes(pattern);
  int needed = 0, score = 0;
  for (std::size_t j = 0; j < c; ++j) {
    const int weight = static_cast<int>(c - j);
    needed += weight;
    // A pattern longer than the ID: the missing bytes do not match.
    if (j < id.size() && IdByteMatches(pattern.Bytes[j], id[j])) score += weight;
  }
  return score >= needed - tolerance;
}

bool IdMatches(const CBasicInfo& chip, std::span<const std::uint8_t> id) {
  // The number of patterns says nothing of the ID's length: a pattern longer than the ID misses
  // the bytes the ID lacks.
  if (chip.IdCount < 0) return false;
  const int tolerance = IdTolerance(chip);
  const auto patterns = std::span(chip.Ids).first(static_cast<std::size_t>(std::min(chip.IdCount, kMaxIdPatterns)));
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const tgIdPattern& p) { return IdPatternMatches(p, id, tolerance); });
}

tgIdPattern Lpc900IdPattern(const CBasicInfo& chip) {
  tgIdPattern p = chip.Ids[0];
  p.Count = std::clamp(p.Count, 0, static_cast<int>(kLpc900IdBytes));
  return p;
}

std::optional<StoredIdCheck> StoredIdCheckOf(std::span<const tgIdPattern> patterns, int tolerance, std::size_t room) {
  std::vector<Masked> variants;
  for (const tgIdPattern& p : patterns)
    for (Masked& v : Variants(p, tolerance)) variants.push_back(std::move(v));
  StoredIdCheck check;
  if (variants.empty()) return check;  // no pattern: nothing to compare with
  // A form that compares nothing takes every ID.
  if (!std::all_of(variants.begin(), variants.end(), [](const Masked& v) { return v.Compares(); })) {
    check.patterns.emplace_back();
    return check;
  }
  // The bytes some form compares, from the first to the last.
  std::size_t first = SIZE_MAX, last = 0;
  for (const Masked& v : variants)
    for (std::size_t j = 0; j < v.mask.size(); ++j)
      if (v.mask[j]) first = std::min(first, j), last = std::max(last, j);
  check.skip = first;
  check.length = last - first + 1;
  // A byte a form leaves free, or does not have, stands for every value of its free bits.
  auto maskAt = [](const Masked& v, std::size_t j) -> std::uint8_t { return j < v.mask.size() ? v.mask[j] : 0; };
  std::size_t count = 0;
  for (const Masked& v : variants) {
    std::size_t n = 1;
    for (std::size_t j = first; j <= last && n <= room; ++j) n <<= 8 - std::popcount(maskAt(v, j));
    count += std::min(n, room + 1);
    if (count * check.length > room) return std::nullopt;
  }
  for (const Masked& v : variants) {
    std::vector<std::vector<std::uint8_t>> made{{}};
    for (std::size_t j = first; j <= last; ++j) {
      const std::uint8_t mask = maskAt(v, j), value = j < v.value.size() ? v.value[j] : 0;
      std::vector<std::vector<std::uint8_t>> next;
      for (const auto& head : made)
        for (unsigned b = 0; b < 256; ++b) {
          if ((b & mask) != (value & mask)) continue;
          next.push_back(head);
          next.back().push_back(static_cast<std::uint8_t>(b));
        }
      made = std::move(next);
    }
    for (auto& m : made) check.patterns.push_back(std::move(m));
  }
  return check;
}

}  // namespace fb
