// The serial-number area and the coloured sections of the zone buffer.

#include <algorithm>

#include "fusebay/buffer/zone_buffer.h"

namespace fb {

bool CZoneBuffer::SetINCStruct(const tgINCStruct* inc) {
  if (!inc || inc->Zone >= static_cast<std::uint32_t>(kZoneCount) || inc->EndAdr < inc->BgnAdr)
    return false;
  const Zone& z = zones_[inc->Zone];
  const std::int64_t k = z.word() ? 2 : 1;
  const std::int64_t start = k * inc->BgnAdr - static_cast<std::int64_t>(z.option.InitAdr);
  const std::int64_t count = k * (static_cast<std::int64_t>(inc->EndAdr) - inc->BgnAdr + 1);
  if (start < 0 || start + count > static_cast<std::int64_t>(z.size)) return false;
  inc_ = *inc;
  incOn_ = true;
  snStart_ = static_cast<std::uint64_t>(start);
  snCount_ = static_cast<std::uint64_t>(count);
  snLowOnly_ = z.word() && inc->IgnoreHighByte;
  Notify(ViewChange::Repaint);
  return true;
}

void CZoneBuffer::ClearINCStruct() {
  incOn_ = false;
  snStart_ = snCount_ = 0;
  Notify(ViewChange::Repaint);
}

bool CZoneBuffer::IfSNByte(int nZ, std::uint32_t offset) const {
  if (!incOn_ || nZ != static_cast<int>(inc_.Zone)) return false;
  if (offset < snStart_ || offset - snStart_ >= snCount_) return false;
  // With IgnoreHighByte only the low (odd) byte of each word counts.
  return !snLowOnly_ || ((offset - snStart_) & 1) == 1;
}

bool CZoneBuffer::AppendSolidSection(int nZ, std::uint32_t bgnAdr, std::uint32_t endAdr,
                                     TColor first, TColor frame) {
  if (!ValidZone(nZ) || endAdr < bgnAdr || sectionCount_ >= kMaxSolidSections) return false;
  Zone& z = zones_[nZ];
  std::uint64_t firstAdr = bgnAdr, lastAdr = endAdr;
  if (z.word()) {
    firstAdr = 2ull * bgnAdr;
    lastAdr = 2ull * endAdr + 1;
  }
  if (firstAdr < z.option.InitAdr || lastAdr - z.option.InitAdr >= z.size) return false;
  tgSolidSection& s = sections_[sectionCount_++];
  s = {nZ, static_cast<std::uint32_t>(firstAdr), static_cast<std::uint32_t>(lastAdr), first, frame, true};
  for (std::uint64_t a = firstAdr; a <= lastAdr; ++a) z.props[a - z.option.InitAdr] |= kPropNoCheckSum;
  z.propsClear = false;
  Notify(ViewChange::Repaint);
  return true;
}

void CZoneBuffer::ClearSolidSection() {
  for (tgSolidSection& s : sections_) {
    if (s.used) {
      Zone& z = zones_[s.zone];
      // The zone may have been redefined since; clear what still lies inside it.
      for (std::uint64_t a = s.firstAdr; a <= s.lastAdr; ++a) {
        if (a < z.option.InitAdr || a - z.option.InitAdr >= z.size) continue;
        z.props[a - z.option.InitAdr] &= static_cast<std::uint8_t>(~kPropNoCheckSum);
      }
    }
    s.used = false;
  }
  sectionCount_ = 0;
  // Sections are the only writers of property bytes, so the zones are clear again.
  for (Zone& z : zones_) z.propsClear = true;
  Notify(ViewChange::Repaint);
}

}  // namespace fb
