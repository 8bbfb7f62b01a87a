#pragma once
// What the chip-test dialogs work with; the main window gives it and everything outlives them.

#include <string>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"

namespace fb {

class CBasicComm;
class CBasicInfo;

class ChipTestHost {
 public:
  // app: state, host (chip selection, light, speaker), prompt, clock, pump.
  ChipTestHost(AppContext* app, CBasicInfo* chip, CBasicComm* comm) : app_(app), chip_(chip), comm_(comm) {}

  AppContext& App() const { return *app_; }
  CBasicInfo& Chip() const { return *chip_; }
  CBasicComm& Comm() const { return *comm_; }

 private:
  AppContext* app_;
  CBasicInfo* chip_;
  CBasicComm* comm_;
};

// The information box of these dialogs ("提示").
void ShowHint(const ChipTestHost& host, const std::string& text);
// A list file that could not be read: what went wrong and its name.
void ShowListFileError(const ChipTestHost& host, ErrorCode code, const std::string& name);
// A result that never reached the programmer: the box says why, as the other windows say it, and
// the link light turns red. False (nothing shown) for any other result.
bool ShowLinkFailure(const ChipTestHost& host, ErrorCode code);

}  // namespace fb
