#pragma once
// The offline step builders: each chip operation (power, chip parameters, check ID, erase,
// protection, blank check, program, verify, configuration items, encrypt, serial number) as the
// programmer steps that carry it out offline, in the old frame form (opcode below 64) or the new
// command form. Chip families with their own commands read the chip rules record.
//
// Every builder appends to a step list and returns None or the reason it cannot.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fusebay/common/inc_struct.h"
#include "fusebay/common/link_options.h"
#include "fusebay/common/zone_data.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/projects/offline_build_error.h"
#include "fusebay/projects/offline_sources.h"
#include "libs/offline_image/image_format.h"

namespace fb {

using StepList = std::vector<offline::OperationStep>;

// The chip's block geometry as the offline image uses it.
struct OfflineGeometry {
  int addressWidth = 2;
  int readBlock = 0;   // at most 1024; a PLD chip's fuse rows
  int writeBlock = 0;  // likewise
  int pldRows = 1;
  int pldExtraFuses = 0;
};

// The cap the image puts on a block.
inline constexpr int kOfflineMaxBlock = 1024;

// The geometry of a chip record; a PLD chip without a known fuse layout is PldLayoutUnknown, one
// whose fuses the programmer takes as commands PldNewCommands.
OfflineBuildError MakeOfflineGeometry(const CBasicInfo& chip, OfflineGeometry& out);

class COfflineSteps {
 public:
  // serialZone: the zone of the built-in serial number, or -1 without one. buffer supplies the
  // few bytes some families carry in their commands; items may be null (no configuration).
  COfflineSteps(const CBasicInfo& chip, const OfflineGeometry& geometry, IZoneData& buffer,
                std::vector<ConfigItem> items, int serialZone);

  // The main window's power-on range, which the power-on carries as the window's does.
  void SetPowerOnRange(const PowerOnParameterGroup& range) { powerOnRange_ = range; }

  OfflineBuildError PowerOn(StepList& out) const;  // chip parameters first when the chip sends them
  // The power-on of a chip powered once for a whole run (NoPowerOnInProcedure), as the window
  // powers it: with the power-on range's data only.
  OfflineBuildError PowerOnForRun(StepList& out) const;
  OfflineBuildError PowerOff(StepList& out) const;
  OfflineBuildError ChipParameters(StepList& out) const;
  OfflineBuildError CheckId(StepList& out) const;
  OfflineBuildError Erase(StepList& out) const;
  OfflineBuildError Unprotect(StepList& out) const;
  OfflineBuildError Protect(StepList& out) const;
  OfflineBuildError Blank(int zone, StepList& out) const;
  OfflineBuildError Program(int zone, StepList& out) const;
  OfflineBuildError Verify(int zone, StepList& out) const;
  OfflineBuildError ConfigProgram(StepList& out) const;
  OfflineBuildError ConfigVerify(StepList& out) const;
  OfflineBuildError Encrypt(StepList& out) const;
  static void Serial(StepList& out);

  // 1-based ZoneEntry numbers: of zone t, and of the chip-parameter entry.
  int ZoneNumber(int zone) const;
  int ChipParamNumber() const { return ZoneNumber(kZoneCount); }
  bool HasConfigToProgram() const;
  bool HasConfigToVerify() const;
  const std::vector<ConfigItem>& Items() const { return items_; }
  // The chip-parameter bytes the chip record carries (empty unless the chip sends them).
  std::span<const std::uint8_t> ChipParamBytes() const;

 private:
  struct Range {
    std::uint32_t offset = 0;  // in the zone's data
    std::uint32_t length = 0;
    std::uint32_t address = 0;
  };
  struct BlockOp;

  int Opcode(int index) const { return chip_.Opcode[static_cast<std::size_t>(index)]; }
  std::uint8_t SerialFlag(int zone) const { return zone == serialZone_ ? offline::kSerialZone : 0; }
  OfflineBuildError OldBlocks(const BlockOp& op, StepList& out) const;
  OfflineBuildError NewBlocks(const BlockOp& op, StepList& out) const;
  OfflineBuildError Blocks(const BlockOp& op, bool newForm, StepList& out) const;
  // Blocks over the stretches of op that hold none of the excused device addresses; byteBase is
  // the device address of the zone's first data byte.
  OfflineBuildError StretchBlocks(const BlockOp& op, bool newForm, std::uint64_t byteBase,
                                  const std::vector<std::uint64_t>& excused, StepList& out) const;
  // The zone is left alone: no step writes it.
  bool LeftAlone(int zone) const;
  // The device addresses the window's verify of the zone excuses.
  std::vector<std::uint64_t> Excused(int zone, int readOpcode) const;
  BlockOp ZoneBlocks(int kind, int zone, int opcode, int block) const;
  OfflineBuildError SingleCommand(int opcode, std::span<const std::uint8_t> oldTail,
                                  std::span<const std::uint8_t> newTail, std::uint8_t newCount,
                                  StepList& out) const;
  OfflineBuildError Protection(int index, StepList& out) const;
  OfflineBuildError PowerOnWith(const std::optional<std::vector<std::uint8_t>>& data, StepList& out) const;
  // ID patterns into a check step whose checkStart and checkPosition are set, with the tolerance
  // the window's check allows them.
  OfflineBuildError StoreIdPatterns(offline::OperationStep& step, std::span<const tgIdPattern> patterns,
                                    int tolerance) const;
  OfflineBuildError PldSteps(int kind, int zone, StepList& out) const;
  OfflineBuildError Lpc900Verify(int zone, StepList& out) const;
  OfflineBuildError P89v5Verify(int zone, StepList& out) const;
  OfflineBuildError ConfigSteps(int kind, const std::vector<ConfigItem>& items, StepList& out) const;
  bool ReadBuffer(int zone, std::uint32_t offset, std::span<std::uint8_t> out) const;

  const CBasicInfo& chip_;
  OfflineGeometry g_;
  IZoneData& buffer_;
  std::vector<ConfigItem> items_;
  int serialZone_;
  PowerOnParameterGroup powerOnRange_;
};

}  // namespace fb
