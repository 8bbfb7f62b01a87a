#pragma once
// A configuration item (a slice of zone 3) read from or compared with the chip, each run of it
// where the chip keeps it (ConfigItemRuns): the program run, its read step and the read dialog's
// read and verify all go through here, so that they meet the bytes the program run wrote.

#include <cstdint>
#include <span>

#include "base/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/range_types.h"

namespace fb {

class CBasicComm;

// The item's bytes from zone-3 offset address into out (out.size() bytes).
ErrorCode ReadConfigItem(CBasicComm& comm, std::uint32_t address, std::span<std::uint8_t> out, IProgress* bar);

// The item's bytes from zone-3 offset address against expected (of an LPC900 sector-security item,
// the flags the chip keeps); differences into list, by the chip's address. Not stopping at the
// first, every run is compared.
ErrorCode VerifyConfigItem(CBasicComm& comm, std::uint32_t address, std::span<const std::uint8_t> expected,
                           tgVerifyResult& list, IProgress* bar, bool stopAtFirst);

}  // namespace fb
