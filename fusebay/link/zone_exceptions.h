#pragma once
// Exceptions that the catalogue's zone options and keys make inside the zone operations: a zone
// nobody touches, the addresses a verify never compares, the MB95F chips' security byte in a blank
// check, the parameter box verified under masks and the sector-by-sector erase. The device link and
// the offline project's steps both ask here, so that a chip handled through the window and one
// handled by its offline project meet the same exceptions.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fusebay/link/basic_info.h"
#include "fusebay/link/protocol_choice.h"

namespace fb {

// The zone's option is "MotoUnUsedZone": no program writes it, ...
bool ZoneLeftAlone(const tgZoneInfo& zone);
// ... and where frames read it, no read, blank check or verify takes anything from it (the bulk
// loops read it as any zone).
bool ZoneChecksLeftOut(const CBasicInfo& chip, int zone);

// The device addresses a zone option "NoVerify[" start_count, ... "]" lists (start and count in
// hexadecimal), at most kNoVerifyEntries of them; nullopt when the option is no such list.
std::optional<std::vector<std::uint32_t>> NoVerifyAddresses(std::string_view option);

// A verify never compares the chip's byte at this device address: a MAX II chip's address 0.
bool AddressNeverCompared(const CBasicInfo& chip, std::uint64_t address);

// The device addresses of zone `zone` its verify excuses when the zone is read by `protocol`: those
// the zone's NoVerify option lists (frames only: the bulk verify takes no list) and those never
// compared. Ascending, each once.
std::vector<std::uint64_t> VerifyExcusedAddresses(const CBasicInfo& chip, int zone, WireProtocol protocol);

// The device address of an MB95F chip's security byte (zone 3's Begin); nullopt for other chips.
std::optional<std::uint64_t> SecurityByteAddress(const CBasicInfo& chip);
// The byte a blank check of zone `zone` takes for the security byte read as `read`: the zone's own
// blank byte when the chip holds the value that keeps it readable (zone 3's InitMaskValue).
std::uint8_t SecurityByteAsBlank(const CBasicInfo& chip, int zone, std::uint8_t read);

// The parameter box `box` is verified under masks: a PIC16F716's first box reads back bits of the
// chip's own.
bool VerifiedUnderMask(const CBasicInfo& chip, int box);

// How the new-protocol erase erases: once, or sector by sector over zone 0 when the record's erase
// parameters start with a zero count (the sector size follows, four bytes, low byte first).
struct EraseSectors {
  bool bySector = false;
  bool valid = true;        // false: no usable sector size
  std::uint32_t size = 0;   // bytes per sector
  std::uint32_t count = 0;  // sectors, a zone that ends inside a sector taking that sector too
  std::uint32_t first = 0;  // the device address of the first sector (zone 0's Base)
};
EraseSectors EraseSectorsOf(const CBasicInfo& chip);

}  // namespace fb
