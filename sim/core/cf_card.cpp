/*
 * Keeps a card's bytes in a map from chunk index to block, where an absent index stands for 64 KiB
 * of zeros. Read and Write split a byte range at chunk boundaries and do not check it against the
 * card's size, so a caller tests the range with Contains first. Write fills a new chunk to its
 * full length and Load asks the reader for that length, because Read copies from a chunk without
 * checking how long it is.
 */
#include "sim/core/cf_card.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "sim/core/state_bounds.h"

namespace fb::sim {

namespace {
constexpr std::string_view kChunkKey = "CfChunk";
}

bool CfCard::Contains(std::uint64_t firstSector, std::uint64_t bytes) const {
  return firstSector * kSector + bytes <= std::uint64_t{sectors} * kSector;
}

void CfCard::Read(std::uint64_t at, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    std::uint64_t chunk = (at + done) / kChunk, offset = (at + done) % kChunk;
    // Stops at the chunk's end: 32 bytes from 0xFFF0 are 16 bytes at offset 0xFFF0 of chunk 0,
    // then 16 at offset 0 of chunk 1.
    std::size_t n = std::min<std::size_t>(out.size() - done, kChunk - offset);
    auto it = chunks_.find(chunk);
    if (it == chunks_.end())
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), n, 0);
    else
      std::copy_n(it->second.Bytes().begin() + static_cast<std::ptrdiff_t>(offset), n,
                  out.begin() + static_cast<std::ptrdiff_t>(done));
    done += n;
  }
}

void CfCard::Write(std::uint64_t at, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    std::uint64_t chunk = (at + done) / kChunk, offset = (at + done) % kChunk;
    std::size_t n = std::min<std::size_t>(data.size() - done, kChunk - offset);
    auto& bytes = chunks_[chunk].Change();
    // The lookup has just made the chunk if it was absent; the rest of it must read as zeros after
    // a partial write.
    if (bytes.empty()) bytes.assign(kChunk, 0);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), n,
                bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    done += n;
  }
}

void CfCard::Save(std::ostream& out, BlockWriter& blocks) const {
  out << "CfSectors=" << sectors << "\n";
  for (const auto& [index, chunk] : chunks_) out << kChunkKey << index << "=" << blocks.Keep(chunk) << "\n";
}

std::uint64_t CfCard::BlockBytes(const std::map<std::string, std::string, std::less<>>& keys) {
  std::uint64_t bytes = 0;
  // The keys are sorted, so those with this prefix stand together and the first other key ends the
  // loop.
  for (auto it = keys.lower_bound(kChunkKey); it != keys.end() && it->first.starts_with(kChunkKey); ++it)
    bytes += kChunk;
  return bytes;
}

bool CfCard::Load(const std::map<std::string, std::string, std::less<>>& keys, BlockReader& blocks,
                  const StateBounds& bounds, std::string* why) {
  *this = CfCard{};
  if (auto it = keys.find("CfSectors"); it != keys.end()) {
    auto r = std::from_chars(it->second.data(), it->second.data() + it->second.size(), sectors);
    if (r.ec != std::errc()) return false;
  }
  // A card larger than a state holds is not loaded, nor its chunks.
  if (std::string problem = CardBoundProblem(sectors, bounds); !problem.empty()) {
    if (why) *why = problem;
    return false;
  }
  for (auto it = keys.lower_bound(kChunkKey); it != keys.end() && it->first.starts_with(kChunkKey); ++it) {
    std::string_view number = std::string_view(it->first).substr(kChunkKey.size());
    std::uint64_t index = 0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), index);
    MemoryBlock chunk;
    // Rounded up, so that a partly used last chunk counts: 129 sectors are 66,048 bytes, which
    // gives 2 chunks, and indexes 0 and 1 pass.
    const std::uint64_t chunks = (std::uint64_t{sectors} * kSector + kChunk - 1) / kChunk;
    if (r.ec == std::errc() && r.ptr == number.data() + number.size() && index >= chunks) {
      if (why)
        *why = BlockPastMemoryProblem(it->first, "the CF card of " + std::to_string(sectors) + " sectors", chunks);
      return false;
    }
    if (r.ec != std::errc() || r.ptr != number.data() + number.size() || !blocks.Take(it->second, kChunk, chunk))
      return false;
    chunks_[index] = std::move(chunk);
  }
  return true;
}

}  // namespace fb::sim
