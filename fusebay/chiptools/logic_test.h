#pragma once
// Logic-chip test: the chip's section of the vector library is run vector by vector with frames
// 0x30..0x34 of the logic test program: drive mask, level sets (three for a clock pulse), read
// back, compare. Chip pin p of an n-pin chip sits in socket pin (48 - n) / 2 + p.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fusebay/chiptools/chip_header_keeper.h"
#include "fusebay/chiptools/ttl_library.h"
#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"

namespace fb {

inline constexpr std::string_view kLogicTestAlgorithm = "TTLtest_3X_b3k.bl";
inline constexpr int kLogicFrameTimeoutMs = 1000;

// One bit per socket pin: pin k is bit (k - 1) % 8 of byte (k - 1) / 8.
using PinSet = std::array<std::uint8_t, 6>;
using LevelSets = std::array<PinSet, 3>;

inline constexpr PinSet kAllPinsHigh = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Socket pin (1..48) of chip pin index p (0-based) of an n-pin chip.
int LogicSocketPin(int chipPins, int p);
bool PinBit(const PinSet& set, int socketPin);
void SetPinBit(PinSet& set, int socketPin, bool on);

// The test program in the programmer in place of the current chip's own. While it is there its
// header stands in the chip record, so that the link powers off the way the test program knows
// and sends the logic chip's power pins, whatever chip is selected; Restore brings the chip's own
// header back into the record and its own program back into the programmer.
class CLogicTestProgram {
 public:
  CLogicTestProgram(CBasicComm& comm, CBasicInfo& chip) : comm_(comm), chip_(chip), own_(chip, comm) {}

  // The test program's header into the record (the chip's own is kept at the first call), then
  // its code and parameter block into the programmer. A header that cannot be read is returned
  // and nothing is sent; a download that failed shows in the first frame of a run.
  [[nodiscard]] ErrorCode Load();
  // The chip's own header back into the record, then its algorithm, parameter block and power/pin
  // block into the programmer.
  [[nodiscard]] ErrorCode Restore();

 private:
  CBasicComm& comm_;
  CBasicInfo& chip_;
  CChipHeaderKeeper own_;
};

class CLogicTest {
 public:
  CLogicTest(AppContext& app, CBasicComm& comm, CBasicInfo& chip);

  std::vector<std::string> Vectors;  // the chip's section
  int ChipPins = 0;
  PinSet LastDriveMask = kAllPinsHigh;
  std::array<std::uint8_t, kSocketPins> ClockLevel{};
  // The message line as the test leaves it.
  std::string Info;

  // The chip's section, refused (false) when it is missing or its pin count is not 1..48.
  bool LoadChipSection(const CTtlLibrary& library, const std::string& chipName);
  // Supply ("V") and ground ("G") pins of the vectors into the record's power-pin lists.
  void SetPowerPins();
  [[nodiscard]] ErrorCode ApplyPowerPins();
  // False for an empty line.
  bool BuildDriveMask(const std::string& line, PinSet& mask) const;
  // The number of level sets to send: 0 for an empty line, 3 with a clock pin, else 1.
  int BuildLevels(const std::string& line, LevelSets& sets);
  bool CheckOutputs(const PinSet& readBack, const std::string& line) const;
  // The test program downloaded again first when the programmer no longer holds it.
  [[nodiscard]] ErrorCode RunVectors();
  // A whole run: light 1 while running, then 0 passed or 2 failed. The result and Info are the
  // vectors' (a failure of the link or the programmer named as such, never as the chip's); the
  // chip is powered off whatever they gave, and a power-off that failed adds its own line to Info
  // and turns the light.
  [[nodiscard]] ErrorCode RunTest();

  [[nodiscard]] ErrorCode SendOpcode30();
  [[nodiscard]] ErrorCode SendOpcode31();
  [[nodiscard]] ErrorCode SendDriveMask(const PinSet& mask);
  [[nodiscard]] ErrorCode SendLevels(const PinSet& levels);
  [[nodiscard]] ErrorCode ReadLevels(PinSet& levels);

 private:
  // The chip pins' characters of a vector line (label removed, at most ChipPins).
  std::string_view PinChars(std::string_view line) const;
  [[nodiscard]] ErrorCode Frame(std::uint8_t opcode, const PinSet* data, PinSet* readBack);

  AppContext& app_;
  CBasicComm& comm_;
  CBasicInfo& chip_;
};

}  // namespace fb
