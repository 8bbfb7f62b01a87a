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
  // Bytes read for zone at offset (buffer offsets, as SetData takes them), taken as they are: a
  // large chip is held once, not once more for the staging.
  void Keep(int zone, std::uint32_t offset, std::vector<std::uint8_t>&& bytes);
  bool Empty() const { return chunks_.empty(); }

  // Everything kept into the buffer, in the order it was read. All or nothing: every chunk is
  // weighed first (its zone, its range, the locks unless forced), and when the buffer would refuse
  // one, nothing is written and the result is false. The staging is empty afterwards either way.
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
