#pragma once
// Why an offline project could not be built. The builder refuses instead of cutting anything:
// every value the image would have to hold in fewer bytes, and every source that cannot be read,
// stops the build with one of these.

#include <cstdint>
#include <string>

namespace fb {

enum class [[nodiscard]] OfflineBuildError : std::uint8_t {
  None = 0,
  NameTooLong,          // the project name does not fit its record
  SerialCodeMissing,    // the serial-number routine file cannot be read or is too short
  AlgorithmMissing,     // the chip's algorithm file cannot be read
  BadGeometry,          // block size 0, or an address width other than 2 or 3
  NoProgressSteps,      // an operation has no steps offline: it would report success having done nothing
  TooManySteps,         // a section needs more steps than the image can list
  TooManySections,      // the run needs more sections than its menu entry can list
  CommandTooLong,       // a command with its patterns passes the step's command bytes
  PldLayoutUnknown,     // a PLD chip without a known fuse layout
  PldNewCommands,       // a PLD chip whose fuses go in command form, which offline fuse steps lack
  NandSpareAreas,       // a NAND flash, whose pages go with their spare bytes between them
  WritesNeedComputer,   // an authentication chip: every write carries a code the computer works out
  NotReadBack,          // a verify would compare nothing: the chip's contents cannot be read back
  LogicChip,            // a logic chip, which holds nothing to program
  PowerOnByteMissing,   // a byte the power-on carries lies in no zone
  ZoneUnreadable,       // the data buffer or fuse map does not give a zone's bytes
  DataOutsideZone,      // a step would send or compare bytes outside its zone's data
  SerialOutsideZone,    // the serial-number range does not lie inside its zone
  SerialStepTooLarge,   // the serial-number step does not fit the byte the programmer counts by
  SerialStepZero,       // a serial-number step of 0 gives every chip the same number
  SerialFromPlugin,     // serial numbers come from a plug-in, which only the computer runs
  ChipParamsTooLong,    // the chip's parameter bytes do not fit their record
  TextNotGbk,           // a text holds characters the programmer's code page lacks
  BadBlankValue,        // a zone's blank value in the chip record is not a number
  SramLosesData,        // a static RAM, which loses what it holds when the programmer powers it off
  CalibrationPerChip,   // every chip keeps a calibration of its own, which the window reads first
  IdTolerance,          // the ID check lets an ID's last bytes differ; an offline check compares IDs whole
  MaskedVerify,         // a verify the window makes under masks; an offline verify compares whole bytes
  SecurityByteBlank,    // a blank check that takes the security byte in two values, offline in one
  BadEraseSectors,      // the record's sector-by-sector erase gives no usable sector size
};

// The message for the user, in the active language; detail names the part concerned, chip the
// chip the project was made for.
std::string OfflineBuildMessage(OfflineBuildError error, const std::string& detail = {}, const std::string& chip = {});

}  // namespace fb
