#pragma once
// Powering the chip for a run: the runs remember a power-on that has not been undone, so that
// whatever way a run ends the chip can be powered off before the operator takes it out; a
// power-off the link could not do is a failure of its own (0x91005), or a lost link.

#include <cstdint>
#include <vector>

#include "base/error_codes.h"
#include "fusebay/common/main_state.h"

namespace fb {

class CBasicComm;
class CBasicInfo;

class CChipPower {
 public:
  explicit CChipPower(CBasicComm& comm) : comm_(comm) {}

  // Also when it fails the chip counts as powered: the programmer may have powered it before it
  // refused.
  ErrorCode On(bool force = false, const std::uint8_t* data = nullptr, int length = 0);
  ErrorCode On(bool force, const std::vector<std::uint8_t>& data);
  // 0, or the failure PowerOffFailure makes of the link's answer.
  ErrorCode Off(bool force = false);
  // A power-on was sent since the last power-off that succeeded.
  bool MayBeOn() const { return on_; }
  // Start of a run.
  void Reset() { on_ = false; }

 private:
  CBasicComm& comm_;
  bool on_ = false;
};

// What a power-off the link could not do fails with: 0x91005, or the lost link itself when the
// programmer no longer answered (0 for 0).
ErrorCode PowerOffFailure(ErrorCode linkCode);

// The power-on data of a chip that takes the main window's power-on range: one 0xFF byte per
// byte of the range when it holds 1 to 63 bytes, otherwise none.
std::vector<std::uint8_t> PowerOnRangeData(const PowerOnParameterGroup& range);

// A power-on answer that stops the work: any failure but the protected answer of an AT91SAM7,
// which is erased and verified all the same.
bool PowerOnFailed(ErrorCode code, const CBasicInfo& chip);

// The power-on before a chip erase: a MOTOROLA or FREESCALE microcontroller powers on with the
// power-on range's data (forced), every other chip plainly. 0, or the failure that stops the erase.
ErrorCode PowerOnForErase(CChipPower& power, const CBasicInfo& chip, const PowerOnParameterGroup& range);

}  // namespace fb
