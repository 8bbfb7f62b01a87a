#pragma once
// The Intel HEX and binary writers, as pieces that write into any byte sink: the file writers of
// CDataFiles put them in front of a file that is replaced whole.

#include <cstddef>
#include <cstdint>

#include "fusebay/buffer/zone_buffer.h"
#include "base/byte_sink.h"

namespace fb {

// ":02000004" + segment + checksum, CR LF.
bool WriteSegmentAdr(std::uint32_t segment, IByteSink& out);
// count bytes of zone nZ from byte address firstByteAdr (InitAdr + offset) as 16-byte data
// records, each 64 KB segment after its segment record, a word zone low byte first. False when
// the bytes are not all in the zone or do not fit 32-bit addresses, or a write failed.
bool WriteHexFile(const CZoneBuffer& buffer, int nZ, std::uint32_t firstByteAdr, std::uint32_t count,
                  IByteSink& out);
// The zone at its byte address, cursor being the address the next byte of the sink stands for:
// a gap before the zone is written as 0xFF; a zone that starts below the cursor is left out.
bool WriteBinFile(const CZoneBuffer& buffer, int nZ, std::uint64_t& cursor, IByteSink& out);

}  // namespace fb
