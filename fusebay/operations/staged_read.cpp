#include "fusebay/operations/staged_read.h"

#include <algorithm>
#include <utility>

namespace fb {

void CStagedRead::Keep(int zone, std::uint32_t offset, std::vector<std::uint8_t>&& bytes) {
  chunks_.push_back({zone, offset, std::move(bytes)});
}

bool CStagedRead::CommitTo(IZoneData& buffer, bool force) {
  // SetData refuses only a blocked buffer, or a zone it does not have or a range past that zone's
  // end: all known before anything is written, so no chunk needs its earlier bytes kept to undo it.
  const auto fits = [&buffer](const Chunk& c) {
    const std::uint32_t size = buffer.GetZoneSizes(c.zone);
    return size != kNoZone && c.offset <= size && c.bytes.size() <= size - c.offset;
  };
  bool stored = (force || TakesEdits(buffer)) && std::ranges::all_of(chunks_, fits);
  for (const Chunk& c : chunks_) {
    if (!stored) break;
    stored = buffer.SetData(c.zone, c.offset, static_cast<std::uint32_t>(c.bytes.size()), c.bytes.data(), force);
  }
  chunks_.clear();
  return stored;
}

}  // namespace fb
