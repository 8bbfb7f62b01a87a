#include "fusebay/link/config_item_runs.h"

namespace fb {

bool ConfigItemIsSecurity(const CBasicInfo& chip, std::uint32_t offset) {
  return chip.Rules.family == ChipFamily::Lpc900 && offset == kLpc900SecurityItem;
}

std::vector<ConfigRun> Lpc900SecurityRuns(std::uint32_t count) {
  std::vector<ConfigRun> runs;
  for (const Lpc900ConfigRun& piece : Lpc900ConfigPieces(kLpc900SecurityItem, count))
    runs.push_back({piece.zone, piece.bytes, piece.address});
  return runs;
}

std::vector<ConfigRun> ConfigItemRuns(const CBasicInfo& chip, std::uint32_t offset, std::uint32_t length) {
  if (length == 0) return {};
  if (chip.Rules.family != ChipFamily::Lpc900) return {{offset, length, offset}};
  std::vector<ConfigRun> runs;
  for (const Lpc900ConfigRun& piece : Lpc900ConfigPieces(offset, length))
    runs.push_back({piece.zone, piece.bytes, piece.address});
  return runs;
}

}  // namespace fb
