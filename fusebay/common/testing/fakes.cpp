/*
 * Zones are byte vectors, each with a base address and an enabled flag. Reads, writes and the two
 * queries first check the zone number and that flag. A stretch is copied only when it lies wholly
 * inside the zone, so a refused call leaves both sides untouched; the queries answer kNoZone
 * instead.
 */
#include "fusebay/common/testing/fakes.h"

#include <algorithm>

namespace fb::testing {

FakeZoneData::FakeZoneData() {
  for (int z = 0; z < kZoneCount; ++z) DefineZone(z, 1024);
}

void FakeZoneData::DefineZone(int zone, std::uint32_t size, std::uint32_t base, std::uint8_t fill) {
  zones_[zone].assign(size, fill);
  base_[zone] = base;
  enabled_[zone] = true;
}

void FakeZoneData::DisableZone(int zone) { enabled_[zone] = false; }

bool FakeZoneData::GetData(int zone, std::uint32_t offset, std::uint32_t length, std::uint8_t* out) {
  if (zone < 0 || zone >= kZoneCount || !enabled_[zone]) return false;
  const auto& z = zones_[zone];
  // Subtracting after the first test cannot wrap, while offset + length could overflow 32 bits.
  // With 1024 bytes, offset 1000 takes length 24 and refuses 25.
  if (offset > z.size() || length > z.size() - offset) return false;
  std::copy_n(z.begin() + offset, length, out);
  return true;
}

bool FakeZoneData::SetData(int zone, std::uint32_t offset, std::uint32_t length,
                           const std::uint8_t* data, bool force) {
  if (zone < 0 || zone >= kZoneCount || !enabled_[zone]) return false;
  // Force passes both flags, but not the zone and range checks.
  if (!force && (readOnly_ || locked_)) return false;
  auto& z = zones_[zone];
  if (offset > z.size() || length > z.size() - offset) return false;
  std::copy_n(data, length, z.begin() + offset);
  return true;
}

std::uint32_t FakeZoneData::GetZoneSizes(int zone) const {
  if (zone < 0 || zone >= kZoneCount || !enabled_[zone]) return kNoZone;
  return static_cast<std::uint32_t>(zones_[zone].size());
}

std::uint32_t FakeZoneData::GetZoneBgnAdr(int zone) const {
  if (zone < 0 || zone >= kZoneCount || !enabled_[zone]) return kNoZone;
  return base_[zone];
}

}  // namespace fb::testing
