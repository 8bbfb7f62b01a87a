/*
 * Signs a byte span in up to four parts, the first on the calling thread and the others on
 * workers, then folds the part signatures together from left to right.
 */
#include "libs/offline_image/image_checksum.h"

#include <algorithm>
#include <array>
#include <thread>

#include "base/ccrc.h"

namespace fb::offline {

namespace {
constexpr std::size_t kPartFrom = 4u << 20;  // below this one thread is quicker
constexpr unsigned kMaxParts = 4;
}  // namespace

std::uint32_t ImageChecksum(std::span<const std::uint8_t> bytes) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts = std::min<std::size_t>({kMaxParts, cores, bytes.size() / kPartFrom});
  if (parts < 2) return CCRC::Signature(bytes);
  const std::size_t size = bytes.size() / parts;
  std::array<std::uint32_t, kMaxParts> sums{};
  {
    std::array<std::jthread, kMaxParts> workers;
    for (std::size_t i = 1; i < parts; ++i) {
      // The last part takes the remainder: 8 MiB + 1 byte makes parts of 4 MiB and 4 MiB + 1.
      const auto part = i + 1 == parts ? bytes.subspan(i * size) : bytes.subspan(i * size, size);
      workers[i] = std::jthread([part, &sum = sums[i]] { sum = CCRC::Signature(part); });
    }
    sums[0] = CCRC::Signature(bytes.first(size));
  }  // the workers are joined here
  std::uint32_t r = sums[0];
  // Combine needs the length of the part being appended, so the last one again counts its
  // remainder.
  for (std::size_t i = 1; i < parts; ++i) r = CCRC::Combine(r, sums[i], i + 1 == parts ? bytes.size() - i * size : size);
  return r;
}

}  // namespace fb::offline
