#include "vaultdesk/core/container.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace fb::vault {

namespace {

constexpr std::size_t kKey = kContainerKey;

// Runs the rolling XOR with key over the bytes after the first; each byte's plain value steers
// the run after it (the input when scrambling, the output when unscrambling), so a container's
// first bytes unscramble without the rest.
template <bool kScramble>
void Roll(std::span<std::uint8_t> b, const std::uint8_t* key) {
  std::size_t p = 0, c = kKey;
  std::uint8_t previous = b[0];
  for (std::size_t i = 1; i < b.size(); ++i) {
    if (c == kKey) {
      c = 0;
      p = previous & 0x0F;
    }
    if (p == kKey) p = 0;
    std::uint8_t in = b[i];
    b[i] = static_cast<std::uint8_t>(in ^ key[p]);
    previous = kScramble ? in : b[i];
    ++p;
    ++c;
  }
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::vector<std::uint8_t> InnerOfImage(std::span<const std::uint8_t> image) {
  std::vector<std::uint8_t> inner(kExportHeaderSize, 0);
  std::memcpy(inner.data(), kExportVersion, sizeof kExportVersion);
  inner.insert(inner.end(), image.begin(), image.end());
  return inner;
}

std::vector<std::uint8_t> ScrambleInner(std::span<const std::uint8_t> inner, std::span<const std::uint8_t> key) {
  const std::size_t n = inner.size(), total = n + kContainerFixed;
  std::vector<std::uint8_t> b(total, 0);
  b[1] = 1;
  for (int i = 0; i < 4; ++i) b[38 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(inner.begin(), inner.end(), b.begin() + 42);
  std::uint8_t parity = 0;
  for (std::size_t i = 1; i <= 41 + n; ++i) parity ^= b[i];
  b[42 + n] = parity;
  std::uint8_t* k = b.data() + total - kKey;
  if (key.size() == kKey) {
    std::copy(key.begin(), key.end(), k);
  } else {
    std::random_device random;
    for (std::size_t i = 0; i < kKey; ++i) k[i] = static_cast<std::uint8_t>(random());
  }
  std::uint8_t check = 0;
  for (std::size_t i = 0; i < kKey; ++i) check ^= k[i];
  b[0] = check;
  Roll<true>(std::span(b).first(total - kKey), k);
  return b;
}

UnpackResult CheckContainerHead(std::span<const std::uint8_t> head, std::span<const std::uint8_t> key,
                                std::uint64_t length, std::uint64_t* inner) {
  if (length < kContainerFixed || head.size() < kContainerHead || key.size() != kKey) return UnpackResult::Malformed;
  std::uint8_t check = 0;
  for (std::uint8_t k : key) check ^= k;
  if (head[0] != check) return UnpackResult::WrongCheckCode;
  std::uint8_t b[kContainerHead];
  std::copy_n(head.begin(), kContainerHead, b);
  Roll<false>(b, key.data());
  // The inner block begins with the version header and lies before the parity byte and the key.
  // Bytes past what the head states are never read (a file of zeros states an empty block).
  const std::uint64_t n = Le32(&b[38]);
  if (n < kExportHeaderSize || n > kLargestInner || n > length - kContainerFixed) return UnpackResult::Malformed;
  if (inner) *inner = n;
  return UnpackResult::Ok;
}

bool ContainerHeadReadable(std::span<const std::uint8_t> head, std::span<const std::uint8_t> key) {
  if (head.size() < kContainerHead || key.size() != kKey) return false;
  // The first run's key position comes from the check byte, which may be the one thing wrong:
  // every position is tried.
  for (std::uint8_t position = 0; position < kKey; ++position) {
    std::uint8_t b[kContainerHead];
    std::copy_n(head.begin(), kContainerHead, b);
    b[0] = position;
    Roll<false>(b, key.data());
    if (b[1] == 1 && std::all_of(b + 2, b + 38, [](std::uint8_t v) { return v == 0; })) return true;
  }
  return false;
}

UnpackResult UnpackImportFile(std::vector<std::uint8_t>& b) {
  if (b.size() < kContainerFixed) return UnpackResult::Malformed;
  const std::span<const std::uint8_t> all(b);
  std::uint64_t inner = 0;
  if (const UnpackResult head = CheckContainerHead(all.first(kContainerHead), all.last(kKey), b.size(), &inner);
      head != UnpackResult::Ok)
    return head;
  const std::uint8_t* key = b.data() + b.size() - kKey;
  const auto parityAt = static_cast<std::size_t>(kContainerHead + inner);
  Roll<false>(std::span(b).first(parityAt + 1), key);
  std::uint8_t parity = 0;
  for (std::size_t i = 1; i < parityAt; ++i) parity ^= b[i];
  if (parity != b[parityAt]) return UnpackResult::Damaged;
  b.erase(b.begin(), b.begin() + kContainerHead);
  b.resize(static_cast<std::size_t>(inner));
  return UnpackResult::Ok;
}

bool StripExportHeader(std::vector<std::uint8_t>& inner) {
  if (inner.size() < kExportHeaderSize) return false;
  const std::uint64_t count = Le32(&inner[16]);
  if (count > (inner.size() - kExportHeaderSize) / 8) return false;
  std::uint64_t start = kExportHeaderSize + 8 * count;
  for (std::uint64_t i = 0; i < count; ++i) start += Le16(&inner[static_cast<std::size_t>(kExportHeaderSize + 8 * i + 4)]);
  if (start > inner.size()) return false;
  inner.erase(inner.begin(), inner.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}

}  // namespace fb::vault
