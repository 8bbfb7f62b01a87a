#pragma once
// What the main program and its two chip plug-ins (Ravelin: read and verify dialogs of a family
// whose programmer reports only CRC words; Partsheet: chip notes) pass each other. Both ends are
// built from this one header, so the records' layout is checked here rather than trusted.
//
// The progress bar crosses as a pointer to its IProgress face: the host advances the plug-in's
// bar through the bar's own code, never through a copy of it of its own. The records keep the
// size every plug-in was built to: anything more the host reaches through the bar. A read the host
// could not start for a reason shown nowhere else (the programmer gone or held by another program)
// is said on the status line of the bar's dialog (StatusLineBeside), and a dialog that sees its
// line written during the call adds no line of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fusebay/common/sinks.h"

namespace fb {

struct ChipReadRecord {
  char IdText[64];            // "15 DD 05 ": two upper-case hex digits and a blank per ID byte
  std::int32_t IdMatched;     // the ID without blanks equals the chip record's ID text
  std::uint8_t CodeCrc[4];    // CRC of the code flash, most significant byte first
  std::uint8_t EepromCrc[3][4];  // CRC of each third of the data EEPROM
  std::int32_t Config[5];     // UCFG1, CSEC, DP0SEC, DP1SEC, DP2SEC
  std::int32_t Success;
  std::int32_t Sound;         // set by the dialog
  IProgress* ProgressBar;     // set by the dialog: its own bar, maximum 10
};

struct ChipVerifyRecord {
  std::uint8_t BufferCodeCrc[4];
  std::uint8_t BufferEepromCrc[3][4];
  std::int32_t BufferConfig[5];
  std::uint8_t Reserved[8];
  ChipReadRecord Device;  // filled by a chip read exactly as for Read
};

static_assert(offsetof(ChipReadRecord, IdMatched) == 64);
static_assert(offsetof(ChipReadRecord, CodeCrc) == 68);
static_assert(offsetof(ChipReadRecord, EepromCrc) == 72);
static_assert(offsetof(ChipReadRecord, Config) == 84);
static_assert(offsetof(ChipReadRecord, Success) == 104);
static_assert(offsetof(ChipReadRecord, Sound) == 108);
static_assert(offsetof(ChipReadRecord, ProgressBar) == 112);
// 116 bytes, the pointer's alignment rounding it to 120 on 64-bit hosts.
static_assert(sizeof(ChipReadRecord) == (sizeof(void*) == 8 ? 120 : 116));
static_assert(offsetof(ChipVerifyRecord, BufferEepromCrc) == 4);
static_assert(offsetof(ChipVerifyRecord, BufferConfig) == 16);
static_assert(offsetof(ChipVerifyRecord, Reserved) == 36);
// The embedded record keeps its pointer aligned: 48 on 64-bit hosts.
static_assert(offsetof(ChipVerifyRecord, Device) == (sizeof(void*) == 8 ? 48 : 44));
static_assert(sizeof(ChipVerifyRecord) == (sizeof(void*) == 8 ? 168 : 160));

// The progress bar's maximum and the host's steps of a full read.
inline constexpr int kRavelinBarMax = 10;
inline constexpr int kRavelinReadSteps = 7;

// The verify rows: the code CRC, the three EEPROM thirds' CRCs, the five configuration bytes.
// True where the chip and the buffer agree. The dialog marks the rows by it and the host sounds
// by it, so both always tell the same.
inline constexpr int kRavelinVerifyRows = 5;
inline std::array<bool, kRavelinVerifyRows> RavelinRowsAgree(const ChipVerifyRecord& v) {
  const ChipReadRecord& chip = v.Device;
  return {std::memcmp(chip.CodeCrc, v.BufferCodeCrc, 4) == 0,
          std::memcmp(chip.EepromCrc[0], v.BufferEepromCrc[0], 4) == 0,
          std::memcmp(chip.EepromCrc[1], v.BufferEepromCrc[1], 4) == 0,
          std::memcmp(chip.EepromCrc[2], v.BufferEepromCrc[2], 4) == 0,
          std::memcmp(chip.Config, v.BufferConfig, sizeof chip.Config) == 0};
}
inline bool RavelinVerifyPassed(const ChipVerifyRecord& v) {
  for (bool same : RavelinRowsAgree(v))
    if (!same) return false;
  return true;
}

extern "C" {
using ChipReadCallback = void (*)(ChipReadRecord*);
using ChipVerifyCallback = void (*)(ChipVerifyRecord*);
// owner: the host's window (a QWidget*). Each shows its dialog modally and returns its result.
using RavelinReadFn = int (*)(void* owner, ChipReadCallback callback);
using RavelinVerifyFn = int (*)(void* owner, ChipVerifyCallback callback);
// Texts are GBK, NUL-terminated.
using DevInfoDlgFn = void (*)(void* owner, const char* key);
using DevInfoMesFn = void (*)(const char* maker, const char* chipName);
}

inline constexpr const char* kRavelinLibrary = "Dll\\Ravelin.so";
inline constexpr const char* kPartsheetLibrary = "Partsheet.so";
inline constexpr const char* kRavelinReadExport = "_RavelinRead";
inline constexpr const char* kRavelinVerifyExport = "_RavelinVerify";
inline constexpr const char* kDevInfoDlgExport = "Dev_InfoDlg";
inline constexpr const char* kDevInfoMesExport = "Dev_InfoMes";

}  // namespace fb
