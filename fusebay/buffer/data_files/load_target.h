#pragma once
// Where the bytes of a file window go in a zone. A window covers file addresses fileBgnAdr ..
// fileBgnAdr + len - 1 (window positions 0 .. len - 1); the load style picks some of them by
// their address, and the picked bytes are laid one after the other from buffer offset
// buffOffset. A word zone keeps each word high byte first while files carry the low byte first,
// so there a byte bound for offset o lands on o ^ 1.

#include <cstddef>
#include <cstdint>

#include "fusebay/buffer/zone_buffer.h"

namespace fb::datafile {

class CLoadTarget {
 public:
  CLoadTarget(CZoneBuffer& buffer, int nZ, std::uint64_t fileBgnAdr, std::uint64_t len,
              std::uint64_t buffOffset, en_LoadStyle style);

  // Number of picked positions in [0, k).
  std::uint64_t PickedBefore(std::uint64_t k) const;
  // Some picked byte among positions [k0, k0 + n) of the window would go at or past the zone's
  // end.
  bool Beyond(std::uint64_t k0, std::uint64_t n) const;
  // Stores the picked bytes of positions [k0, k0 + n) (data[i] is position k0 + i). Positions
  // past the window are dropped, and so is a byte whose place lies outside the zone; Overran()
  // tells the second.
  void Store(std::uint64_t k0, const std::uint8_t* data, std::uint64_t n);
  bool Overran() const { return overran_; }
  // A word zone's window starts as the zone's fill (InitValue, masked at the high bytes) where
  // the file has no data.
  void FillWordWindow();

 private:
  std::uint64_t CountUpTo(std::uint64_t address) const;  // picked addresses in [0, address)
  bool Picks(std::uint64_t address) const { return (pickMask_ >> (address % period_)) & 1; }
  void StoreSparse(std::uint64_t k0, const std::uint8_t* data, std::uint64_t n);
  // Fires the buffer's OnFileStored for the places a sparse store filled (sorted here).
  void TellStored(std::uint32_t* places, std::size_t count) const;
  void FillRange(std::uint64_t from, std::uint64_t to);

  CZoneBuffer& buffer_;
  int zone_;
  std::uint64_t fileBgn_, len_, buffOffset_;
  std::uint32_t size_;
  bool word_;
  std::uint8_t fill_;
  std::uint32_t period_ = 1;   // 1 or 4 addresses
  std::uint32_t pickMask_ = 1; // bit r: addresses with remainder r are picked
  std::uint32_t perPeriod_ = 1;
  std::uint8_t pickedBelow_[4] = {};  // picked remainders below r
  std::uint64_t countAtBgn_ = 0;
  bool overran_ = false;
};

}  // namespace fb::datafile
