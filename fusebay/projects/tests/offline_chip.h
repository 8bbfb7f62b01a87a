#pragma once
// Chip records and a data buffer made by hand for the offline builder's tests.

#include <memory>
#include <vector>

#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/projects/offline_project.h"

namespace fb::testing {

// A byte-wide code zone of size bytes at base, and nothing else; old-protocol opcodes.
inline std::unique_ptr<CBasicInfo> OfflineChip(int size = 2500, int base = 0x1000) {
  auto chip = std::make_unique<CBasicInfo>();
  chip->ChipName = "TESTCHIP";
  chip->Maker = "MAKER";
  chip->AddressWidth = 2;
  chip->PinCount = 40;
  chip->ReadBlockSize = 512;
  chip->WriteBlockSize = 1024;
  tgZoneInfo& z = chip->Zone[0];
  z.Present = true;
  z.Name = "Code Memory";
  z.Begin = base;
  z.End = base + size - 1;
  z.Size = size;
  z.Base = base;
  z.InitMaskValue = 0xFF;
  chip->Opcode[kOpPowerOn] = 0x30;
  chip->Opcode[kOpPowerOff] = 0x31;
  chip->Opcode[kOpRead0] = 0x22;
  chip->Opcode[kOpProgram0] = 0x23;
  chip->IdCount = 1;
  chip->Ids[0].Count = 3;
  chip->Ids[0].Bytes[0] = 0x1E, chip->Ids[0].Bytes[1] = 0x51, chip->Ids[0].Bytes[2] = 0x06;
  chip->UpdateRules();
  return chip;
}

inline void AddZone(CBasicInfo& chip, int zone, int size, int begin, bool word = false) {
  tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
  z.Present = true;
  z.Name = "Zone " + std::to_string(zone);
  z.Begin = begin;
  z.End = begin + (word ? size / 2 : size) - 1;
  z.Size = size;
  z.Base = begin;
  z.WordMode = word;
  z.InitMaskValue = word ? 0x3FFF : 0xFF;
}

// A buffer shaped like the chip's zones, each byte its offset's low byte.
inline void ShapeBuffer(FakeZoneData& buffer, const CBasicInfo& chip) {
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    if (!z.Present) {
      buffer.DisableZone(k);
      continue;
    }
    buffer.DefineZone(k, static_cast<std::uint32_t>(z.Size), static_cast<std::uint32_t>(z.Base));
    auto& bytes = buffer.Zone(k);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + k);
  }
}

// A fuse map of columns of rowLength fuses whose fuse at column c, row r is (c * 5 + r) % 3 == 0,
// followed by extra fuses that alternate.
class PatternFuses : public IFuseMap {
 public:
  PatternFuses(int rowLength, int columns, int extra) : rowLength_(rowLength), columns_(columns), extra_(extra) {}
  static std::uint8_t Fuse(int c, int r) { return (c * 5 + r) % 3 == 0 ? 1 : 0; }
  bool GetBinData(int first, int count, std::uint8_t* out) override {
    const int mapped = rowLength_ * columns_;
    if (first < mapped || first + count > mapped + extra_) return false;
    for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((first - mapped + i) % 2);
    return true;
  }
  bool GetBinColData(int column, int firstRow, int count, std::uint8_t* out) override {
    if (column >= columns_ || firstRow + count > rowLength_) return false;
    for (int i = 0; i < count; ++i) out[i] = Fuse(column, firstRow + i);
    return true;
  }

 private:
  int rowLength_, columns_, extra_;
};

}  // namespace fb::testing
