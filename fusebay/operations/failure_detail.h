#pragma once
// The detail every engine's failure is reported with (the "(...)" of the error line).

#include <string>

#include "base/error_codes.h"

namespace fb {

// For a verify that found the chip different, where it differs; otherwise the chip ID the run
// read (empty when it read none).
inline std::string FailureDetailOf(ErrorCode code, const std::string& verifyArea, const std::string& idText) {
  return code == ec::Verify && !verifyArea.empty() ? verifyArea : idText;
}

}  // namespace fb
