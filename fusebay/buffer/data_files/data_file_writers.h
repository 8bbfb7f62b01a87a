#pragma once
// The Intel HEX and binary writers, as pieces that write into any byte sink: the file writers of
// CDataFiles put them in front of a file that is replaced whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"
#include "base/byte_sink.h"

namespace fb {

// A stretch of a file that holds bytes of one zone, as a load reads them back: from file address
// fileAdr on, count x (file bytes per buffer byte of the style) file bytes; the addresses the load
// style takes carry the zone's bytes from zoneOffset on, one after another (a word zone's words
// low byte first), the others 0x00.
struct FileRun {
  int zone = 0;
  std::uint32_t zoneOffset = 0;
  std::uint32_t count = 0;  // zone bytes
  std::uint64_t fileAdr = 0;
  en_LoadStyle style = LOAD_ALL_Style;
  // The zone's bytes as the file carries them where a chip's file differs from its buffer (the
  // whole zone, as long as the buffer's); empty: the buffer's.
  std::span<const std::uint8_t> bytes = {};

  std::uint64_t FileBytes() const;
  // How many of the zone's bytes the stretch carries (count, less what lies past the zone).
  std::uint64_t ZoneBytesCarried(const CZoneBuffer& buffer) const;
};

// ":02000004" + segment + checksum, CR LF.
bool WriteSegmentAdr(std::uint32_t segment, IByteSink& out);
// The run as 16-byte data records, each 64 KB segment after its segment record, and a segment
// record after a run that ends on a segment boundary. False when the run lies outside its zone or
// beyond 32-bit addresses, or a write failed.
bool WriteHexRun(const CZoneBuffer& buffer, const FileRun& run, IByteSink& out);
// count bytes of zone nZ from byte address firstByteAdr (InitAdr + offset), as WriteHexRun.
bool WriteHexFile(const CZoneBuffer& buffer, int nZ, std::uint32_t firstByteAdr, std::uint32_t count,
                  IByteSink& out);
// The zone at its byte address, cursor being the address the next byte of the sink stands for:
// a gap before the zone is written as 0xFF; a zone that starts below the cursor is left out.
bool WriteBinFile(const CZoneBuffer& buffer, int nZ, std::uint64_t& cursor, IByteSink& out);
// The run at its file address, a gap before it 0xFF; a run that starts below the cursor is left
// out (false).
bool WriteBinRun(const CZoneBuffer& buffer, const FileRun& run, std::uint64_t& cursor, IByteSink& out);
// What a zone's own file holds, as runs at the zones' byte addresses: zone nZ when enabled and, for
// zone 0, the enabled zones 1..3 that an Intel HEX file puts apart from it (InitAdr not 0) or that
// a binary file can hold after it (from zone 0's end on, in zone order, none over another).
std::vector<FileRun> ZoneFileRuns(const CZoneBuffer& buffer, int nZ, bool binary);

}  // namespace fb
