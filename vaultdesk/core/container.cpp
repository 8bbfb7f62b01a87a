#include "vaultdesk/core/container.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace fb::vault {

namespace {

constexpr std::size_t kKey = kContainerKey;

// Runs the rolling XOR over bytes 1 .. size-17; plainOf gives a byte's plain value after it was
// handled (the input when scrambling, the output when unscrambling).
template <bool kScramble>
void Roll(std::vector<std::uint8_t>& b) {
  const std::size_t last = b.size() - kKey;  // exclusive
  const std::uint8_t* key = b.data() + last;
  std::size_t p = 0, c = kKey;
  std::uint8_t previous = b[0];
  for (std::size_t i = 1; i < last; ++i) {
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
  Roll<true>(b);
  return b;
}

UnpackResult CheckContainerHead(std::span<const std::uint8_t> head, std::span<const std::uint8_t> key,
                                std::uint64_t length) {
  if (length < kContainerFixed || length > kLargestContainer || head.size() < kContainerHead ||
      key.size() != kKey)
    return UnpackResult::Malformed;
  std::uint8_t check = 0;
  for (std::uint8_t k : key) check ^= k;
  if (head[0] != check) return UnpackResult::WrongCheckCode;
  // The head unscrambles on its own: each byte needs only the key and the bytes before it.
  std::vector<std::uint8_t> b(head.begin(), head.begin() + kContainerHead);
  b.insert(b.end(), key.begin(), key.end());
  Roll<false>(b);
  // Our exports hold exactly the inner block and the fixed bytes; any other length (a file of
  // zeros states an inner block of 0 bytes) is refused before the body is read.
  return Le32(&b[38]) != length - kContainerFixed ? UnpackResult::Malformed : UnpackResult::Ok;
}

UnpackResult UnpackImportFile(std::vector<std::uint8_t>& b) {
  if (b.size() < kContainerFixed) return UnpackResult::Malformed;
  const std::span<const std::uint8_t> all(b);
  if (const UnpackResult head = CheckContainerHead(all.first(kContainerHead), all.last(kKey), b.size());
      head != UnpackResult::Ok)
    return head;
  Roll<false>(b);
  const std::uint64_t inner = Le32(&b[38]);
  b.erase(b.begin(), b.begin() + 42);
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
