#pragma once
// The device link on the simulated programmer as an operation run sees it: the status listener
// running for the bulk loops, and the real zoned data buffer, its zones laid out as the chip
// record says (what the main window does when a chip is selected).

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/link/tests/bulk_rig.h"

namespace fb::testing {

// The buffer's zones for a chip record: size, first address, fill value and style of each.
inline void AssignZonesFor(const CBasicInfo& chip, CZoneBuffer& buffer) {
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(k)];
    TZoneOption option;
    option.ZoneEnable = zone.Present && zone.Size > 0;
    option.Size = option.ZoneEnable ? static_cast<std::uint32_t>(zone.Size) : 1;
    option.InitAdr = static_cast<std::uint32_t>(zone.Base);
    option.InitValue = static_cast<std::uint32_t>(zone.InitMaskValue);
    option.InitBits = static_cast<std::uint32_t>(zone.InitBits);
    option.Style = zone.WordMode ? HEX_WORD_Style : HEX_BYTE_Style;
    ASSERT_TRUE(buffer.AssignZone(k, &option)) << "zone " << k;
  }
}

class ZoneRig {
 public:
  ZoneRig() { rig().app.ctx.zones = &buffer; }

  ChipRig& rig() { return bulk.rig; }
  CBasicComm& comm() { return bulk.rig.comm; }
  CBasicInfo& info() { return bulk.rig.info; }

  // A chip of the default catalogue, blank in the socket, its algorithm downloaded and the zone
  // slots filled as the operation engines fill them.
  void Select(const std::string& chip, const std::string& maker) {
    if (!opened_) rig().Open();
    opened_ = true;
    rig().LoadChip(chip, maker);
    rig().InsertBlankChip();
    AssignZonesFor(info(), buffer);
    for (int k = 0; k < kZoneCount; ++k)
      comm().SetZoneRange(static_cast<std::size_t>(k), MakeZoneRange(info(), k, 0, info().Zone[static_cast<std::size_t>(k)].Size));
    ASSERT_EQ(comm().EnsureAlgorithm(), ec::Ok);
    rig().link.Clear();
  }
  // Buffer zone bytes (a copy).
  std::vector<std::uint8_t> Zone(int zone) {
    auto bytes = buffer.ZoneBytes(zone);
    return {bytes.begin(), bytes.end()};
  }

  BulkRig bulk;
  CZoneBuffer buffer;

 private:
  bool opened_ = false;
};

}  // namespace fb::testing
