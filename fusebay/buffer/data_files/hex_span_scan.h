#pragma once
// The pre-scan of an Intel HEX file: the address span of its data records and whether some of
// them lie beyond every zone, read line by line from the first digits of each record.

#include <cstdint>
#include <functional>
#include <string_view>

#include "fusebay/buffer/zone_buffer.h"
#include "base/error_codes.h"

namespace fb {

// What the pre-scan carries from line to line.
struct HexSpanScan {
  std::uint32_t recMax = 0;           // end address of the last data record
  std::uint32_t recMin = 0x7FFFFFFF;  // its start address
  bool beyond = false;                // the last data record lies beyond every zone
  std::uint64_t segBase = 0;          // from the last 02 or 04 record
  bool seenData = false;              // recMin and recMax hold a record's span
  // The records from 0xFFF0 on, as long as the configuration zone, are an LPC900's configuration,
  // which the reader takes into that zone: they lie in no zone's window, yet not beyond the chip.
  bool lpc900Config = false;
  // Where the caller knows which file addresses the load takes: a data record from first to last
  // lies beyond when this says it is not wholly taken (the zones' rule is then not asked).
  std::function<bool(std::uint64_t first, std::uint64_t last)> taken;
};

// One line. False at the end-of-file record, true otherwise. A record line whose first digits
// (up to 12) are not hexadecimal pairs sets *error to FileInvalidChar and changes nothing.
bool GetMaxMinAdr_HexFile_Str(const CZoneBuffer& buffer, std::string_view line, HexSpanScan& scan,
                              std::uint32_t margin, int adrUnit, ErrorCode* error);

}  // namespace fb
