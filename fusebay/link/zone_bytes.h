#pragma once
// What a zone's bytes are on the chip, whichever path writes or checks them: the bytes the chip
// gets for the buffer's bytes, the value a blank zone holds, and whether the zone can be read back
// to be compared. The device link's program and verify, the program and read runs and the offline
// project's steps all ask here, so that a chip programmed through the window and one programmed by
// its offline project hold the same bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fusebay/link/basic_info.h"

namespace fb {

// The bit of zone 1's byte 63 that locks an A25L016-class chip's one-time-programmable sector for
// good when it is cleared (ChipRule::OtpSector).
inline constexpr std::uint32_t kOtpLockOffset = 63;
inline constexpr std::uint8_t kOtpLockBit = 0x01;

// The byte address of the zone's first byte: its Begin, twice that in a word zone.
std::uint64_t ZoneByteBase(const tgZoneInfo& zone);

// The offsets in zone `zone` of the addresses the record's no-verify text lists (SS_NO_VERIFY
// chips): byte addresses of the chip, at most 1024 of them; items that are not hexadecimal
// numbers are left out.
std::vector<std::uint64_t> NoVerifyOffsets(const CBasicInfo& chip, int zone);

// Turns bytes, the buffer's bytes of zone `zone` from zone offset `offset`, into the bytes the chip
// gets there:
// - the OTP sector's lock bit (zone 1, byte 63) stays set: programming never locks the sector;
// - an MB95F chip's security byte (zones 0, 1) takes the value that keeps the chip readable;
// - an M30626's second-last byte of zone 2 is the chip's own and goes out as 0xFF;
// - the fourth byte of every PIC24FJ word, which the chip does not have, is 0xFF.
// An SS_NO_VERIFY chip's listed addresses get the buffer's bytes: only its verify leaves them out.
void ChipZoneBytes(const CBasicInfo& chip, int zone, std::uint64_t offset, std::span<std::uint8_t> bytes);
// Whether ChipZoneBytes can change any byte of the zone: without it the buffer's bytes go as they
// are, and a 32 MiB zone needs no copy to be programmed or compared.
bool ChipRewritesZone(const CBasicInfo& chip, int zone);

// The bytes an offline project sends and compares for the zone: ChipZoneBytes, with an
// SS_NO_VERIFY chip's listed addresses (zones 0-2) erased (0xFF), the one value the project's
// program writes there and its verify compares.
void ProjectZoneBytes(const CBasicInfo& chip, int zone, std::uint64_t offset, std::span<std::uint8_t> bytes);

// The value a blank byte (a word in a word zone) of the zone holds: the number after the zone
// option's "BLANK_VALUE" (0 when nothing follows it), else the zone's InitMaskValue. nullopt when
// what follows "BLANK_VALUE" is not a number: the record's fault, not a value to check against.
std::optional<int> ZoneBlankValue(const tgZoneInfo& zone);

// The zone's bytes can be read back and compared: its option is not "WriteOnly".
bool OptionReadsBack(std::string_view option);
bool ZoneReadsBack(const tgZoneInfo& zone);

}  // namespace fb
