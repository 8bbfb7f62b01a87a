#include "fusebay/operations/staged_read.h"

namespace fb {

void CStagedRead::Keep(int zone, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length) {
  chunks_.push_back({zone, offset, std::vector<std::uint8_t>(data, data + length)});
}

bool CStagedRead::CommitTo(IZoneData& buffer, bool force) {
  std::vector<Chunk> earlier;
  earlier.reserve(chunks_.size());
  bool stored = true;
  for (const Chunk& p : chunks_) {
    const auto length = static_cast<std::uint32_t>(p.bytes.size());
    Chunk before{p.zone, p.offset, std::vector<std::uint8_t>(length)};
    if (!buffer.GetData(p.zone, p.offset, length, before.bytes.data()) ||
        !buffer.SetData(p.zone, p.offset, length, p.bytes.data(), force)) {
      stored = false;
      break;
    }
    earlier.push_back(std::move(before));
  }
  if (!stored) {
    // Back in reverse order, so bytes two chunks share end as they began.
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it)
      static_cast<void>(buffer.SetData(it->zone, it->offset, static_cast<std::uint32_t>(it->bytes.size()),
                                       it->bytes.data(), true));
  }
  chunks_.clear();
  return stored;
}

}  // namespace fb
