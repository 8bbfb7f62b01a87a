// The bytes a power-on carries: the buffer's power-on range, or the chip family's own.

#include <utility>

#include "fusebay/link/chip_data_rules.h"
#include "fusebay/link/power_on_data.h"

namespace fb {

ErrorCode CChipDataRules::PowerOnDataFromBuffer(std::vector<std::uint8_t>& data, bool motorolaRange) {
  auto range = RangePowerOnData(state_.Chip(), app_.options->PowerOnParameter, app_.zones, motorolaRange);
  // A failure leaves data empty instead of holding bytes from before the call. The move takes only
  // the contents, so range itself can still be tested on the next line.
  data = range ? std::move(*range) : std::vector<std::uint8_t>{};
  return range ? ec::Ok : ec::BadRequest;
}

ErrorCode CChipDataRules::PowerOnData(const std::uint8_t* data, int length, bool motorolaRange,
                                      std::vector<std::uint8_t>& out) {
  // motorolaRange counts only on this path; bytes given by the caller are copied as they are.
  if (!data || length <= 0) return PowerOnDataFromBuffer(out, motorolaRange);
  out.assign(data, data + length);
  return ec::Ok;
}

ErrorCode CChipDataRules::PowerOnDataForFamily(std::vector<std::uint8_t>& data) {
  auto own = FamilyPowerOnData(state_.Chip(), app_.zones);
  // Empty data can also come with Ok, so the return code, not the size, tells a failure.
  data = own ? std::move(*own) : std::vector<std::uint8_t>{};
  return own ? ec::Ok : ec::BadRequest;
}

}  // namespace fb
