#include "fusebay/operations/chip_power.h"

#include "fusebay/link/basic_comm.h"

namespace fb {

ErrorCode CChipPower::On(bool force, const std::uint8_t* data, int length) {
  on_ = true;
  return comm_.PowerOn(force, data, length);
}

ErrorCode CChipPower::On(bool force, const std::vector<std::uint8_t>& data) {
  const auto n = static_cast<int>(data.size());
  return On(force, n ? data.data() : nullptr, n);
}

ErrorCode PowerOffFailure(ErrorCode linkCode) {
  if (!linkCode) return ec::Ok;
  // A programmer that no longer answers is a lost link, and is said as one.
  return linkCode == ec::Communication ? ec::Communication : ec::PowerOff;
}

ErrorCode CChipPower::Off(bool force) {
  // A chip that may still be powered is the operator's hazard, whatever the link said.
  if (ErrorCode r = PowerOffFailure(comm_.PowerOff(force))) return r;
  on_ = false;
  return ec::Ok;
}

std::vector<std::uint8_t> PowerOnRangeData(const PowerOnParameterGroup& p) {
  const std::int64_t n = std::int64_t{p.PowerOnHigh} - p.PowerOnLow + 1;
  return std::vector<std::uint8_t>(n > 0 && n < 64 ? static_cast<std::size_t>(n) : 0, 0xFF);
}

bool PowerOnFailed(ErrorCode code, const CBasicInfo& chip) {
  return code && !(code == ec::ChipProtected && chip.Rules.Has(ChipRule::At91sam7));
}

ErrorCode PowerOnForErase(CChipPower& power, const CBasicInfo& chip, const PowerOnParameterGroup& range) {
  const std::vector<std::uint8_t> data = PowerOnRangeData(range);
  const ErrorCode r = chip.Rules.MotorolaMcu() && !data.empty() ? power.On(true, data) : power.On();
  return PowerOnFailed(r, chip) ? r : ErrorCode(ec::Ok);
}

}  // namespace fb
