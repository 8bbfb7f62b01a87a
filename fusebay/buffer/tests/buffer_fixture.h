/*
 * Turns a short zone description into a defined zone of a CZoneBuffer and copies the zone's bytes
 * back out as vectors, so a test can compare them whole with an expected value.
 */
#pragma once
// Small helpers for the zone buffer tests.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"

namespace fb::testing {

using ByteVec = std::vector<std::uint8_t>;

inline ByteVec Bytes(std::initializer_list<int> v) { return ByteVec(v.begin(), v.end()); }

struct ZoneSpec {
  std::uint32_t size = 16;
  std::uint32_t base = 0;
  eDisplayStyle style = HEX_BYTE_Style;
  std::uint32_t bits = 16;
  std::uint32_t init = 0xFF;
  bool enable = true;
};

inline TZoneOption Option(const ZoneSpec& s) {
  TZoneOption o;
  o.Size = s.size;
  o.InitAdr = s.base;
  o.Style = s.style;
  o.InitBits = s.bits;
  o.InitValue = s.init;
  o.ZoneEnable = s.enable;
  return o;
}

inline void Define(CZoneBuffer& buf, int zone, const ZoneSpec& s) {
  TZoneOption o = Option(s);
  buf.AssignZone(zone, &o);
}

inline ByteVec Contents(const CZoneBuffer& buf, int zone) {
  auto s = buf.ZoneBytes(zone);
  return ByteVec(s.begin(), s.end());
}

// The offset counts from the zone's first byte, not from its base address: with base 0x100,
// address 0x102 is offset 2. The range must lie inside the zone.
inline ByteVec Slice(const CZoneBuffer& buf, int zone, std::size_t offset, std::size_t count) {
  auto s = buf.ZoneBytes(zone).subspan(offset, count);
  return ByteVec(s.begin(), s.end());
}

// Records OnProtectedChange as (zone, offset) pairs.
struct ChangeLog {
  // The handler holds this log's address, so the log must stay alive while buf can still raise the
  // event.
  explicit ChangeLog(CZoneBuffer& buf) {
    buf.OnProtectedChange.Add([this](int z, std::uint32_t a) { events.emplace_back(z, a); });
  }
  std::vector<std::pair<int, std::uint32_t>> events;
};

inline const int kAllIncluded[4] = {'I', 'I', 'I', 'I'};

}  // namespace fb::testing
