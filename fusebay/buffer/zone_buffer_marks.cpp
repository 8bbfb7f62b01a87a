// The serial-number area and the coloured sections of the zone buffer.

#include <algorithm>
#include <optional>

#include "fusebay/buffer/zone_buffer.h"

namespace fb {

// Every check comes before the first assignment, so a refused call leaves the area already in
// force untouched.
bool CZoneBuffer::SetINCStruct(const tgINCStruct* inc) {
  if (!inc || inc->Zone >= static_cast<std::uint32_t>(kZoneCount) || inc->EndAdr < inc->BgnAdr)
    return false;
  const int nZ = static_cast<int>(inc->Zone);
  const Zone& z = zones_[nZ];
  const std::optional<SnAreaPlace> place = SnAreaPlaceIn(*inc, z.option.InitAdr, z.word(), static_cast<std::uint32_t>(z.size));
  if (!place) return false;
  inc_ = *inc;
  incOn_ = true;
  snStart_ = place->offset;
  snCount_ = place->length;
  snLowOnly_ = z.word() && inc->IgnoreHighByte;
  Notify(ViewChange::Repaint);
  return true;
}

// inc_ and snLowOnly_ keep their old values, which does no harm because IfSNByte tests incOn_
// first.
void CZoneBuffer::ClearINCStruct() {
  incOn_ = false;
  snStart_ = snCount_ = 0;
  Notify(ViewChange::Repaint);
}

bool CZoneBuffer::IfSNByte(int nZ, std::uint32_t offset) const {
  if (!incOn_ || nZ != static_cast<int>(inc_.Zone)) return false;
  // The first test keeps the unsigned subtraction from wrapping. With snStart_ 4 and snCount_ 4,
  // offsets 4 to 7 pass, and only 5 and 7 when snLowOnly_ is set.
  if (offset < snStart_ || offset - snStart_ >= snCount_) return false;
  // With IgnoreHighByte only the low (odd) byte of each word counts.
  return !snLowOnly_ || ((offset - snStart_) & 1) == 1;
}

bool CZoneBuffer::AppendSolidSection(int nZ, std::uint32_t bgnAdr, std::uint32_t endAdr,
                                     TColor first, TColor frame) {
  if (!ValidZone(nZ) || endAdr < bgnAdr || sectionCount_ >= kMaxSolidSections) return false;
  Zone& z = zones_[nZ];
  const std::int64_t from = OffsetOfDeviceAdr(nZ, bgnAdr);
  // endAdr is inclusive, so the range runs to the last byte of its unit: a 2-byte unit at offset 6
  // gives 7.
  const std::int64_t to = OffsetOfDeviceAdr(nZ, endAdr) + UnitBytes(nZ) - 1;
  if (from < 0 || to >= static_cast<std::int64_t>(z.size)) return false;
  tgSolidSection& s = sections_[sectionCount_++];
  s = {nZ, static_cast<std::uint32_t>(ByteAdrOfOffset(nZ, static_cast<std::uint32_t>(from))),
       static_cast<std::uint32_t>(ByteAdrOfOffset(nZ, static_cast<std::uint32_t>(to))), first, frame, true};
  for (std::int64_t o = from; o <= to; ++o) z.props[o] |= kPropNoCheckSum;
  // Equal bounds mean nothing is flagged yet. Otherwise the half-open range grows to span both
  // sections: 0 to 3 and then 8 to 9 give 0 and 10, taking in the unflagged gap.
  if (z.flaggedFrom == z.flaggedTo) {
    z.flaggedFrom = static_cast<std::uint64_t>(from);
    z.flaggedTo = static_cast<std::uint64_t>(to) + 1;
  } else {
    z.flaggedFrom = std::min<std::uint64_t>(z.flaggedFrom, from);
    z.flaggedTo = std::max<std::uint64_t>(z.flaggedTo, to + 1);
  }
  Notify(ViewChange::Repaint);
  return true;
}

void CZoneBuffer::ClearSolidSection() {
  for (tgSolidSection& s : sections_) {
    if (s.used) {
      Zone& z = zones_[s.zone];
      // The zone may have been redefined since; clear what still lies inside it.
      for (std::uint64_t a = s.firstAdr; a <= s.lastAdr; ++a) {
        // The lower bound is tested first because the unsigned difference would wrap below
        // InitAdr. The 64-bit counter lets the loop end even when lastAdr is 0xFFFFFFFF.
        if (a < z.option.InitAdr || a - z.option.InitAdr >= z.size) continue;
        z.props[a - z.option.InitAdr] &= static_cast<std::uint8_t>(~kPropNoCheckSum);
      }
    }
    s.used = false;
  }
  sectionCount_ = 0;
  // Sections are the only writers of property bytes, so the zones are clear again.
  for (Zone& z : zones_) z.UnflagAll();
  Notify(ViewChange::Repaint);
}

}  // namespace fb
