#pragma once
// The device link's view of the data buffer: zone bytes by buffer offset, and the two locks that
// block user edits. The zoned buffer model implements it.

#include <cstdint>

namespace fb {

inline constexpr int kZoneCount = 4;
inline constexpr std::uint32_t kNoZone = 0xFFFFFFFF;

class IZoneData {
 public:
  virtual ~IZoneData() = default;
  // False, nothing copied, when the range passes the zone's end.
  virtual bool GetData(int zone, std::uint32_t offset, std::uint32_t length, std::uint8_t* out) = 0;
  // False, nothing written, when the range passes the zone's end, or without force while the
  // buffer is read-only or locked.
  virtual bool SetData(int zone, std::uint32_t offset, std::uint32_t length,
                       const std::uint8_t* data, bool force) = 0;
  virtual bool GetReadOnly() const = 0;
  virtual void SetReadOnly(bool on) = 0;
  virtual bool GetLocked() const = 0;
  virtual void SetLocked(bool on) = 0;
  // kNoZone for a disabled zone.
  virtual std::uint32_t GetZoneSizes(int zone) const = 0;
  virtual std::uint32_t GetZoneBgnAdr(int zone) const = 0;
};

// The buffer takes a write that is not forced: a form that sets bytes (the configuration) is
// offered for editing only then, rather than dropping what is typed.
inline bool TakesEdits(const IZoneData& buffer) { return !buffer.GetReadOnly() && !buffer.GetLocked(); }

}  // namespace fb
