#pragma once
// The texts the load dialog shows after a successful load: the span of an Intel HEX file, or the
// size of a binary file, with a warning when the file holds more than the chip.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "fusebay/link/basic_info.h"

namespace fb {

// The file's name as the report shows it: what follows the last separator.
std::string ReportFileName(const std::string& path);

// The Intel HEX report: the file, its lowest and highest data address, then the warning line
// (may be empty).
std::string HexLoadReport(const std::string& path, std::uint32_t lowest, std::uint32_t highest,
                          const std::string& warning);
// The warning lines of the Intel HEX report. For a chip that keeps its zones at places of its own
// in the file (limit: the highest address that layout takes): the overflow warning past the
// limit, or when data lie where no zone of the load takes them (beyondZones). Other chips: the overflow warning when data lie beyond every zone (beyondZones, the
// LPC900 configuration record left out), and the LPC900 configuration notice when the 0xFFF0
// record was taken as the configuration; both when both hold.
std::string HexReportWarning(std::uint32_t highest, bool beyondZones, bool lpc900Config,
                             std::optional<std::uint32_t> limit);

// The binary report: the file, 0 and its size; the overflow warning when the file from fileStart
// on is longer than the zones from bufferStart on, or, for a chip that keeps its zones at places
// of its own in the file (limit: where that layout ends), longer than that layout.
std::string BinaryLoadReport(const std::string& path, std::uint64_t fileSize, std::uint32_t fileStart,
                             std::uint32_t bufferStart, const std::array<tgZoneInfo, kZoneCount>& zones,
                             std::optional<std::uint32_t> limit = std::nullopt);

// The warning a JEDEC file gets when the count of fuses it was made for (its QF field) differs
// from the chip's: a file for another chip. Empty when they agree or the file names no count.
std::string FuseCountWarning(std::optional<std::uint64_t> fileFuses, std::uint64_t chipFuses);

}  // namespace fb
