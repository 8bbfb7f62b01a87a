#include "fusebay/link/config_item_runs.h"

namespace fb {
namespace {

constexpr std::uint32_t kLpc900SecurityAddress = 8;  // where the chip keeps sectors 0-7
constexpr std::uint32_t kLpc954UpperAddress = 24;    // ... and sectors 8-15 of the LPC954

}  // namespace

bool ConfigItemIsSecurity(const CBasicInfo& chip, std::uint32_t offset) {
  return chip.Rules.family == ChipFamily::Lpc900 && offset == kLpc900SecurityItem;
}

std::vector<ConfigRun> Lpc900SecurityRuns(std::uint32_t count, bool lpc954) {
  constexpr std::uint32_t item = kLpc900SecurityItem;
  if (count == 0) return {};
  if (!lpc954 || count <= kLpc900SecurityRun) return {{item, count, kLpc900SecurityAddress}};
  return {{item, kLpc900SecurityRun, kLpc900SecurityAddress},
          {item + kLpc900SecurityRun, count - kLpc900SecurityRun, kLpc954UpperAddress}};
}

std::vector<ConfigRun> ConfigItemRuns(const CBasicInfo& chip, std::uint32_t offset, std::uint32_t length) {
  if (length == 0) return {};
  if (!ConfigItemIsSecurity(chip, offset)) return {{offset, length, offset}};
  return Lpc900SecurityRuns(length, chip.Capabilities.lpc954);
}

}  // namespace fb
