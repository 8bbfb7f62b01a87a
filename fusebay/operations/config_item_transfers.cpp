/*
 * Moves a configuration item between the caller's buffer and the chip, one zone 3 transfer for
 * each run that ConfigItemRuns yields, at the base RunBase works out. The buffer's first byte
 * belongs to the item's address. A link failure ends either loop at once; only a verify mismatch
 * can be carried past.
 */
#include "fusebay/operations/config_item_transfers.h"

#include <vector>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/config_item_runs.h"
#include "fusebay/link/zone_bytes.h"

namespace fb {
namespace {

int RunBase(const CBasicInfo& chip, const ConfigRun& run) {
  return static_cast<int>(ZoneByteBase(chip.Zone[3]) + run.address);
}

// An LPC900 chip keeps only the three flags of a sector-security byte, so only they are compared.
constexpr std::uint8_t kSecurityFlags = 0x07;

}  // namespace

ErrorCode ReadConfigItem(CBasicComm& comm, std::uint32_t address, std::span<std::uint8_t> out, IProgress* bar) {
  const CBasicInfo& chip = comm.Chip();
  // run.offset counts from the start of zone 3 but out from the item: with address 16, a run at
  // offset 18 fills out from index 2.
  for (const ConfigRun& run : ConfigItemRuns(chip, address, static_cast<std::uint32_t>(out.size())))
    if (ErrorCode r = comm.ReadZone(0, static_cast<int>(run.length), out.data() + (run.offset - address), 3, bar,
                                    RunBase(chip, run)))
      return r;
  return ec::Ok;
}

ErrorCode VerifyConfigItem(CBasicComm& comm, std::uint32_t address, std::span<const std::uint8_t> expected,
                           tgVerifyResult& list, IProgress* bar, bool stopAtFirst) {
  const CBasicInfo& chip = comm.Chip();
  std::vector<std::uint8_t> compared(expected.begin(), expected.end());
  if (ConfigItemIsSecurity(chip, address))
    for (std::uint8_t& b : compared) b &= kSecurityFlags;
  ErrorCode differs = ec::Ok;
  for (const ConfigRun& run : ConfigItemRuns(chip, address, static_cast<std::uint32_t>(compared.size()))) {
    const ErrorCode r = comm.VerifyZone(0, static_cast<int>(run.length), compared.data() + (run.offset - address),
                                        &list, 3, bar, stopAtFirst, RunBase(chip, run));
    // Running to the end, the next run's differences are listed too.
    if (r == ec::Verify && !stopAtFirst) {
      // Kept until the loop ends, so a later matching run cannot hide it; another kind of failure
      // still replaces it.
      differs = r;
      continue;
    }
    if (r) return r;
  }
  return differs;
}

}  // namespace fb
