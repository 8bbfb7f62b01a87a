#pragma once
// What a read brings from the chip, kept apart from the data buffer until the whole read has
// finished: a read cut off half-way (stopped, the programmer pulled, a step failing) leaves the
// buffer, and the file name and checksum shown for it, as they were. Every read into the buffer
// goes through one: the read dialog, the program run's Read step.

#include <cstdint>
#include <vector>

#include "fusebay/common/zone_data.h"

namespace fb {

class CStagedRead {
 public:
  void Clear() { chunks_.clear(); }
  // Bytes read for zone at offset (buffer offsets, as SetData takes them).
  void Keep(int zone, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);
  bool Empty() const { return chunks_.empty(); }

  // Everything kept into the buffer, in the order it was read. All or nothing: when the buffer
  // refuses a chunk, the chunks already stored get their earlier bytes back and the result is
  // false. The staging is empty afterwards either way.
  [[nodiscard]] bool CommitTo(IZoneData& buffer, bool force);

 private:
  struct Chunk {
    int zone = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Chunk> chunks_;
};

}  // namespace fb
