#pragma once
// Program-wide result codes. 0 is success; codes travel by value up to the dialogs and are
// worded only at the edge, through the message catalogue.

#include <cstdint>

namespace fb {

// A result code that the compiler will not let a caller drop: a call whose result is neither
// handled nor passed on fails the build. It converts to and from its number, so codes compare,
// switch and print as plain integers.
struct [[nodiscard]] ErrorCode {
  constexpr ErrorCode() = default;
  constexpr ErrorCode(std::int32_t code) : value(code) {}  // implicit: codes are written as numbers
  constexpr operator std::int32_t() const { return value; }
  std::int32_t value = 0;
};

namespace ec {
inline constexpr ErrorCode Ok = 0;

// Chip catalogue and library files.
inline constexpr ErrorCode AlgorithmMissing = 0x90001;
inline constexpr ErrorCode AlgorithmInvalid = 0x90002;
inline constexpr ErrorCode CatalogIndex = 0x90003;
inline constexpr ErrorCode CatalogRecords = 0x90004;
inline constexpr ErrorCode FuseMapMissing = 0x90005;

// Device operations.
inline constexpr ErrorCode BadRequest = 0x91001;
inline constexpr ErrorCode UserCancel = 0x91002;
inline constexpr ErrorCode Communication = 0x91003;
inline constexpr ErrorCode PowerOn = 0x91004;
inline constexpr ErrorCode PowerOff = 0x91005;
inline constexpr ErrorCode Read = 0x91006;
inline constexpr ErrorCode Program = 0x91007;
inline constexpr ErrorCode Blank = 0x91008;
inline constexpr ErrorCode Verify = 0x91009;
inline constexpr ErrorCode Erase = 0x9100A;
inline constexpr ErrorCode ChipId = 0x9100B;
inline constexpr ErrorCode Protect = 0x9100C;
inline constexpr ErrorCode Unprotect = 0x9100D;
inline constexpr ErrorCode FrameRefused = 0x9100E;
inline constexpr ErrorCode StatusBlock = 0x9100F;
inline constexpr ErrorCode Reserved10 = 0x91010;
inline constexpr ErrorCode Reserved11 = 0x91011;
inline constexpr ErrorCode LogicTest = 0x91012;
inline constexpr ErrorCode NotAcknowledged = 0x91013;
inline constexpr ErrorCode PoorContact = 0x91014;
inline constexpr ErrorCode NoChip = 0x91015;
inline constexpr ErrorCode ChipTooHigh = 0x91016;
inline constexpr ErrorCode ChipTooLow = 0x91017;
inline constexpr ErrorCode FewerPins = 0x91018;
inline constexpr ErrorCode MorePins = 0x91019;
inline constexpr ErrorCode PinCountUnknown = 0x91020;
inline constexpr ErrorCode SnBeforeProgram = 0x91021;
inline constexpr ErrorCode SnAfterProgram = 0x91022;
inline constexpr ErrorCode ChipProtected = 0x91023;
inline constexpr ErrorCode Refused = 0x91024;
inline constexpr ErrorCode BadStatus = 0x91025;
// A Program step with nothing ticked to write: the chip got nothing.
inline constexpr ErrorCode NothingToProgram = 0x91026;
// A Verify that compared nothing: nothing ticked that can be compared ...
inline constexpr ErrorCode NothingToVerify = 0x91027;
// ... or nothing of the chip can be read back to compare.
inline constexpr ErrorCode NotReadBack = 0x91028;
// A DS2460 with no secret chosen for use: its secrets are neither written nor confirmed.
inline constexpr ErrorCode NoSecretInUse = 0x91029;
// The HCS301 counter is on but zone 3 does not hold its number: the chip is neither programmed
// nor counted.
inline constexpr ErrorCode Hcs301SerialMissing = 0x9102A;
// "Encrypt chip" ticked for a PLD whose design keeps its security setting, and the design does
// not ask for security: nothing is programmed, rather than a chip left readable.
inline constexpr ErrorCode SecurityNotAsked = 0x9102B;
// A blank check that checks nothing: nothing ticked that can be blank-checked ...
inline constexpr ErrorCode NothingToBlank = 0x9102C;
// ... or nothing of the chip can be read back to check.
inline constexpr ErrorCode NotBlankChecked = 0x9102D;
// A read with nothing ticked to read.
inline constexpr ErrorCode NothingToRead = 0x9102E;
// A run with no operation in its list: nothing would be done to the chip.
inline constexpr ErrorCode NothingToRun = 0x9102F;
// The HCS301 counter's number could not be kept on disk before the chip: the chip is neither
// programmed nor counted (a restart or another copy would give the number again).
inline constexpr ErrorCode Hcs301CounterNotKept = 0x91030;
// The HCS301 counter is on and the built-in serial numbers lie over its words: the chip is
// neither programmed nor numbered, and neither number moves.
inline constexpr ErrorCode Hcs301NumberingClash = 0x91034;
// The code range typed starts past the chip's end: no byte of the chip lies in it.
inline constexpr ErrorCode RangePastEnd = 0x91038;
// ... or ends before the chip's start.
inline constexpr ErrorCode RangeBeforeBegin = 0x91039;
// The programmer refused the command that starts a run (its resynchronisation): nothing was done.
inline constexpr ErrorCode StartRefused = 0x9103A;
// The programmer refused the read a verify compares: the verify's failure, though no byte was
// compared (0x91009 says the chip differs).
inline constexpr ErrorCode VerifyRefused = 0x9103B;

// Programmer set-up and data files.
inline constexpr ErrorCode NoModel = 0x92000;
inline constexpr ErrorCode FileInvalidChar = 0x92001;
inline constexpr ErrorCode FileMissing = 0x92002;
inline constexpr ErrorCode FileEmpty = 0x92003;
inline constexpr ErrorCode FileNoMemory = 0x92004;
inline constexpr ErrorCode FileChecksum = 0x92005;
inline constexpr ErrorCode FileOutOfZone = 0x92006;
inline constexpr ErrorCode FileWrite = 0x92007;        // the file could not be written
inline constexpr ErrorCode FileWrongDevice = 0x92008;  // the file is for another device

// What the pin check finds wrong with the chip in the socket (and puts to the user in its box):
// no chip, a pin without contact, a chip out of place or of another pin count.
constexpr bool IsSocketProblem(ErrorCode c) {
  return c == PoorContact || c == NoChip || c == ChipTooHigh || c == ChipTooLow || c == FewerPins ||
         c == MorePins || c == PinCountUnknown;
}
}  // namespace ec

}  // namespace fb
