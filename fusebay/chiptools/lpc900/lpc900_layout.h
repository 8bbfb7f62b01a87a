#pragma once
// LPC900 flash layout as the tools see it: sectors and pages from the chip record, the buffer's
// CRCs per sector, the configuration zone image built from the chip's configuration reply, the
// erase plans, and the texts the dialogs show.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fusebay/link/basic_info.h"

namespace fb {

// The top of the flash that holds the in-system-programming code.
inline constexpr int kLpc900IspBytes = 512;

// Frame opcodes of the LPC900 algorithm.
inline constexpr std::uint8_t kLpc900GlobalCrc = 0x32;
inline constexpr std::uint8_t kLpc900SectorCrc = 0x33;
inline constexpr std::uint8_t kLpc900ReadConfig = 0x35;
inline constexpr std::uint8_t kLpc900EraseChip = 0x37;
inline constexpr std::uint8_t kLpc900EraseSector = 0x38;
inline constexpr std::uint8_t kLpc900ErasePage = 0x39;
inline constexpr std::uint8_t kLpc900CloseErase = 0x3A;

struct Lpc900Geometry {
  int sectorSize = 0;  // ReadBlockSize
  int pageSize = 0;    // WriteBlockSize
  int zone0Size = 0;
  int zone1Size = 0;  // the ISP code at the top of the flash; 0 without zone 1

  static Lpc900Geometry Of(const tgDevice& chip);
  // Sectors of the whole flash (zone 0 then zone 1); 0 when the sector size is not positive.
  int SectorCount() const;
  int PagesPerSector() const;
  int FlashSize() const { return zone0Size + zone1Size; }
  bool HasIsp() const { return zone1Size > 0; }
};

using Lpc900Crc = std::array<std::uint8_t, 4>;  // most significant byte first

struct Lpc900BufferCrcs {
  Lpc900Crc global{};
  std::vector<Lpc900Crc> sectors;
};

// The buffer's CRCs as the chip computes them over its flash: the global one over zone 0 then
// zone 1, and one per sector of the flash (zone 0 followed by zone 1), the last sector taking the
// rest of zone 0 and all of zone 1. Bytes missing from a short zone count as absent.
Lpc900BufferCrcs BufferCrcs(const Lpc900Geometry& g, std::span<const std::uint8_t> zone0,
                            std::span<const std::uint8_t> zone1);

// The configuration payload layout (after Lpc900ReadConfig moved it to the buffer start).
inline constexpr std::size_t kLpc900IdOffset = 16;

// Zone 3's image from the configuration payload: UCFG1, UCFG2, boot vector, status byte, then one
// security byte per sector, from where the chip keeps them (Lpc900SecurityRuns: payload 8..15,
// then 24-31). Empty when the chip has more sectors than the reply carries security bytes for.
std::vector<std::uint8_t> ConfigZoneImage(std::span<const std::uint8_t> payload, int sectors, bool lpc954);

// One erase frame of a plan.
struct Lpc900EraseStep {
  std::uint8_t opcode = 0;
  std::uint16_t address = 0;
  bool operator==(const Lpc900EraseStep&) const = default;
};

enum class Lpc900EraseChoice { All, AllButIsp, Appoint };

// The frames of an erase. For Appoint, sectorItem == SectorCount() means "All Sectors" and
// pageItem == PagesPerSector() "All Pages". Empty (nothing to send) when the geometry cannot
// give a sound address: sector or page size not positive, an address above 16 bits, an item out
// of range. The all-but-ISP plan erases whole sectors of zone 0, then the pages of the next sector
// that lie wholly in zone 0 below the ISP code.
std::vector<Lpc900EraseStep> PlanLpc900Erase(const Lpc900Geometry& g, Lpc900EraseChoice choice,
                                             int sectorItem = 0, int pageItem = 0);

// --- texts ---
// Bytes as upper-case two-digit hexadecimal numbers, each followed by one blank.
std::string HexBytesText(std::span<const std::uint8_t> bytes);
// The four CRC bytes separated by single blanks ("12 34 56 78").
std::string CrcText(const Lpc900Crc& crc);
// "<S_Time>2.045s": whole seconds, then the milliseconds as three digits.
std::string ElapsedText(std::int64_t ms);

// The first differing byte of two EEPROM images, compared over count bytes.
std::optional<std::size_t> FirstDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                           std::size_t count);
// "Adr: 0x2010 (5A)"
std::string EepromDifferenceText(int address, std::uint8_t value);

}  // namespace fb
