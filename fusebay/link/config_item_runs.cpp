/*
 * Places a slice of the configuration on the chip: an LPC900 chip takes its runs from
 * Lpc900ConfigPieces, any other family gets a single run.
 */
#include "fusebay/link/config_item_runs.h"

namespace fb {
namespace {

// The LPC900 configuration slice at offset, as the runs the chip keeps it in.
std::vector<ConfigRun> Lpc900Runs(std::uint32_t offset, std::uint32_t length) {
  std::vector<ConfigRun> runs;
  for (const Lpc900ConfigRun& piece : Lpc900ConfigPieces(offset, length))
    runs.push_back({piece.zone, piece.bytes, piece.address});
  return runs;
}

}  // namespace

bool ConfigItemIsSecurity(const CBasicInfo& chip, std::uint32_t offset) {
  // Matches only the item's first byte; an offset further into the security bytes gives false.
  return chip.Rules.family == ChipFamily::Lpc900 && offset == kLpc900SecurityItem;
}

std::vector<ConfigRun> Lpc900SecurityRuns(std::uint32_t count) { return Lpc900Runs(kLpc900SecurityItem, count); }

std::vector<ConfigRun> ConfigItemRuns(const CBasicInfo& chip, std::uint32_t offset, std::uint32_t length) {
  if (length == 0) return {};
  // Address equals offset here, so offset 4 with length 2 gives {4, 2, 4}.
  if (chip.Rules.family != ChipFamily::Lpc900) return {{offset, length, offset}};
  return Lpc900Runs(offset, length);
}

}  // namespace fb
