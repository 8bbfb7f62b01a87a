#pragma once
// The host's side of the Ravelin read and verify dialogs: the chip read that fills a
// ChipReadRecord (ID, the four CRC words and the configuration bytes the family's algorithm
// reports) and the verify that puts the buffer's own CRCs beside it. The dialogs call these
// through plain function pointers while they run modally on the GUI thread.

#include <string>
#include <string_view>

#include "fusebay/common/app_context.h"
#include "fusebay/common/chip_plugins.h"

namespace fb {

class CBasicComm;

class CRavelinCallbacks {
 public:
  CRavelinCallbacks(const AppContext& app, CBasicComm& comm) : app_(app), comm_(comm) {}

  // True only while the read dialog is open: the read then also copies the five configuration
  // bytes into buffer zone 3.
  bool RavelinReadActive = false;

  // Whatever happens after the pin check, the chip ends unpowered, a failure after the ID leaves
  // the programmer's light at "failed", and the chip's NoPowerOnInProcedure option is as it was before the call.
  // A pin check that stopped without asking about the chip says why on line, the dialog's status
  // line (when there is one), and leaves the record as the dialog zeroed it.
  void ReadCrcCallback(ChipReadRecord& r, IStatusLine* line = nullptr);
  // Refused (record left zeroed) when the chip has no zone 1 or its zone 3 holds fewer than five
  // bytes, or when the buffer cannot supply the zones. A chip that differs from the buffer in any
  // row ends as a failure: the light at "failed" and the error sound.
  void VerifyCrcCallback(ChipVerifyRecord& v, IStatusLine* line = nullptr);

 private:
  // The pin check and the chip read; true when every read succeeded (the light still "running").
  bool ReadDevice(ChipReadRecord& r, IStatusLine* line);
  // Power-on to the last read; false when a step failed. running: the light was set running.
  bool ReadChip(ChipReadRecord& r, bool& running);
  // A read that succeeded: the light, the record's success and the sound; passed: nothing differs.
  void Finish(ChipReadRecord& r, bool passed);
  bool BufferFields(ChipVerifyRecord& v);

  const AppContext& app_;
  CBasicComm& comm_;
};

// "15 DD 05 " -> "15DD05": the first two characters of every three.
std::string IdDigits(std::string_view idText);

}  // namespace fb
