#pragma once
// What a chip offers, answered once from its rules when the chip is loaded: which of read, blank
// check and verify the windows, lists and offline projects offer, and how a verify runs. Call
// sites read these fields, never a combination of family and key rules; where one place offers
// differently by design, it has its own field here with the reason.

#include <cstdint>
#include <string>

#include "fusebay/link/chip_rules.h"

namespace fb {

// How a verify compares the chip with the buffer.
enum class VerifyMethod : std::uint8_t {
  ReadBack,             // the zones are read back and compared
  Lpc900Crc,            // the LPC900 tools compare sector CRCs
  CrcWhileProgramming,  // the P89V5 family: compared by CRC during Program; its plug-in verifies
  Download,             // in-circuit XC8xx: the programmer compares the data sent to it
};

struct ChipCapabilities {
  // The chip gives its contents back at all (not a NO_READ chip).
  bool readBack = true;
  // Read is offered: not for chips that cannot be read back, in-circuit XC8xx or the HCS301 encoder.
  bool read = true;
  bool blankCheck = true;
  // Whatever can be read back can be verified.
  bool verify = true;
  VerifyMethod verifyMethod = VerifyMethod::ReadBack;
  // A program run's Verify step runs: the P89V5 family is compared while it is programmed instead.
  bool verifyStep = true;
  // The read dialog's address range can be edited; in-circuit XC8xx chips go by whole zones.
  bool rangeEditable = true;
  // An LPC900 chip named P89LPC954...: sixteen security bytes, a 32-byte configuration, its own
  // verify dialog and configuration items.
  bool lpc954 = false;
  // The chip's data are the fuse map of the fuse-map editor (the window shows that editor): a
  // PLD/GAL chip whose fuses the editor lays out. Every other chip, the PLDs programmed through a
  // map file from zone 0 included, keeps its data in the buffer's zones. Projects, external data
  // sources and the project's CRC follow this.
  bool fuseMapData = false;

  // The places below offer differently on purpose.
  // The main menu hides Blank only for the LPC900 family; the Blank button follows blankCheck.
  bool blankMenu = true;
  // The one-touch list keeps Blank's place for a chip that cannot be read back and leaves it empty.
  bool oneTouchBlankPlace = true;
  // A stored batch list's Blank becomes an offline section except for in-circuit XC8xx chips; the
  // other chips' lists were filtered when they were composed.
  bool offlineBlank = true;
  // The main menu offers Auto Program (when the model and the chip's ID allow it) for every
  // family but LPC900, whose parts are programmed through their own ISP tools.
  bool autoProgram = true;
  // The chip takes writes only in whole blocks of this many bytes (a DS28E01 signs each 8-byte
  // block); 0: byte by byte.
  std::uint32_t writeBlock = 0;

  bool operator==(const ChipCapabilities&) const = default;
};

ChipCapabilities CapabilitiesFor(const ChipRules& rules);

// A stretch of a zone in bytes from the zone's first byte.
struct ZoneSpan {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  bool operator==(const ZoneSpan&) const = default;
};

// What a write of span puts on the chip in a zone of zoneSize bytes: for a chip written in whole
// blocks every block the span touches, whole (its bytes outside the span as the buffer holds
// them), cut at the zone's end; otherwise the span itself. The runs program and verify this, and
// the link writes these blocks.
ZoneSpan WrittenSpan(const ChipCapabilities& caps, ZoneSpan span, std::uint32_t zoneSize);

// One line naming every field, for tables and test output.
std::string CapabilitiesText(const ChipCapabilities& caps);

}  // namespace fb
