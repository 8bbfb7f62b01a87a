#include "fusebay/link/config_item_runs.h"

namespace fb {
namespace {

constexpr std::uint32_t kLpc900SecurityItem = 4;      // zone-3 offset of the security bytes
constexpr std::uint32_t kLpc900SecurityAddress = 8;   // ... and where the chip keeps sectors 0-7
constexpr std::uint32_t kLpc954UpperAddress = 24;     // ... and sectors 8-15 of the LPC954
constexpr std::uint32_t kLpc900SectorsPerRun = 8;

}  // namespace

bool ConfigItemIsSecurity(const CBasicInfo& chip, std::uint32_t offset) {
  return chip.Rules.family == ChipFamily::Lpc900 && offset == kLpc900SecurityItem;
}

std::vector<ConfigRun> ConfigItemRuns(const CBasicInfo& chip, std::uint32_t offset, std::uint32_t length) {
  if (length == 0) return {};
  if (!ConfigItemIsSecurity(chip, offset)) return {{offset, length, offset}};
  if (!chip.Capabilities.lpc954 || length <= kLpc900SectorsPerRun) return {{offset, length, kLpc900SecurityAddress}};
  return {{offset, kLpc900SectorsPerRun, kLpc900SecurityAddress},
          {offset + kLpc900SectorsPerRun, length - kLpc900SectorsPerRun, kLpc954UpperAddress}};
}

}  // namespace fb
