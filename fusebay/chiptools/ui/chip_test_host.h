#pragma once
// What the chip-test dialogs work with; the main window gives it and everything outlives them.

#include <string>

#include "fusebay/common/app_context.h"
#include "fusebay/common/error_codes.h"

namespace fb {

class CBasicComm;
class CBasicInfo;

struct ChipTestHost {
  AppContext* app = nullptr;  // state, host (chip selection, light, speaker), prompt, clock, pump
  CBasicInfo* chip = nullptr;
  CBasicComm* comm = nullptr;
};

// The information box of these dialogs ("提示").
void ShowHint(const ChipTestHost& host, const std::string& text);
// A list file that could not be read: what went wrong and its name.
void ShowListFileError(const ChipTestHost& host, ErrorCode code, const std::string& name);

}  // namespace fb
