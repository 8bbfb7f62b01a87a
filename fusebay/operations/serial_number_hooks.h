#pragma once
// The serial-number services an operation engine calls around a chip: a serial-number plug-in's
// two calls, and the saving of the built-in number after the engine has advanced it in the
// buffer. The main window implements it; an engine without one runs without serial numbers.

#include <string>

#include "base/error_codes.h"

namespace fb {

class ISerialNumberHooks {
 public:
  virtual ~ISerialNumberHooks() = default;
  // Serial numbers are on and come from a user plug-in (else: the built-in increment).
  virtual bool UsesPlugin() const = 0;
  // The plug-in writes its bytes for this chip (1-based production count) into the buffer.
  virtual bool BeforeProgramming(int chipNumber) = 0;
  // The plug-in is told that the chip was programmed; message: the text it leaves.
  virtual bool AfterProgramming(int chipNumber, std::string& message) = 0;
  // Built-in numbers, before the chip is written: the number after the one the chip receives goes
  // to the initial-value file, so that neither a chip that then fails nor a kill mid-chip can
  // hand that number out again. 0 when kept (or when no file is set); a failure stops the chip
  // before anything is written to it, *why naming the file and the cause.
  virtual ErrorCode ReserveNextNumber(std::string& why) = 0;
  // The number ReserveNextNumber kept for a chip that was then not written (the run stopped before
  // its Program step) goes back to the file, unless another copy has numbered since. False: it
  // stays skipped, and the next chip gets the one after it.
  virtual bool GiveBackNumber() = 0;
  // Saves the built-in serial number, just advanced in the buffer, to the initial-value file
  // when one is set and does not hold it yet. 0 when saved or when no file is set; a failure must
  // not be ignored, or a restart would hand out the same number again (*why says why).
  virtual ErrorCode SaveInitFile(std::string& why) = 0;
  // Built-in numbers, as the user starts a run that numbers its chip: an initial-value file another
  // copy of the program moved on gives its number to the area now, so that the window shows the
  // number the chip is to get. True when the area changed.
  virtual bool ShowNextNumber() { return false; }
  // With a plug-in: the bytes it gave the last chip, as a line names them; empty when it gave none.
  virtual std::string GivenNumberText() const { return {}; }
};

}  // namespace fb
