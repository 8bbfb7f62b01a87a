#pragma once
// The record of the currently selected chip: the catalogue part (tgDevice) followed by the
// algorithm-header part (tgOvInfor). The catalogue reader fills it (catalog_reader.cpp); every
// other component reads the fields directly, the chip-family rules from Rules and what the chip
// offers from Capabilities. Texts are UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fusebay/common/zone_data.h"
#include "fusebay/link/chip_capabilities.h"
#include "fusebay/link/chip_rules.h"

namespace fb {

struct AppContext;

// Capacity limits: the reader never writes past them and refuses records that would need more.
inline constexpr int kMaxIdPatterns = 32;
inline constexpr int kMaxIdBytes = 255;
inline constexpr int kEraseParamBytes = 256;
inline constexpr int kMaxExemptPins = 256;
inline constexpr int kChipParamBytes = 2048;
inline constexpr int kOpcodeCount = 17;
inline constexpr int kPowerPinLists = 4;
inline constexpr int kMaxPowerPins = 8;
inline constexpr int kMaxPinRecords = 64;
inline constexpr int kPinRecordValues = 24;
inline constexpr int kTag113Values = 128;
inline constexpr int kMaxExemptSocketPins = 256;
inline constexpr int kSocketPins = 48;

// Indexes of Opcode[] and Timeout[].
enum OpIndex : int {
  kOpPowerOn = 0,
  kOpPowerOff = 1,
  kOpRead0 = 2,
  kOpProgram0 = 3,
  kOpRead1 = 4,
  kOpProgram1 = 5,
  kOpRead2 = 6,
  kOpProgram2 = 7,
  kOpRead3 = 8,
  kOpProgram3 = 9,
  kOpReadId = 10,
  kOpErase = 11,
  kOpExtraA = 12,
  kOpProtect = 13,
  kOpUnprotect = 14,
  kOpExtraB = 15,
  kOpSpare16 = 16,
};

// Indexes of PowerPins[] and PowerPinCounts[].
enum PowerPinList : int {
  kPowerPinsKind1 = 0,   // header tag 96
  kPowerPinsSupply = 1,  // header tag 97 (kind 2)
  kPowerPinsBcd = 2,     // header tag 101 (kind 3), sent as two BCD digits
  kPowerPinsGround = 3,  // header tag 98 (kind 0)
};

// Entry of an ID pattern: the byte value, plus these when a hex digit is a wildcard.
inline constexpr int kIdHighWildcard = 0x1000;
inline constexpr int kIdLowWildcard = 0x0100;

struct tgIdPattern {
  int Count = 0;
  std::array<int, kMaxIdBytes> Bytes{};
  bool operator==(const tgIdPattern&) const = default;
};

struct tgZoneInfo {
  bool Present = false;
  std::string Name;
  bool WordMode = false;
  bool WordCount = false;
  int InitMaskValue = 0;
  int InitBits = 0;
  int Begin = 0;
  int End = 0;
  std::string Option;
  int Size = 0;  // bytes in the buffer (twice the cells of a word zone); 0 when not Present
  int Base = 0;  // first buffer address
  bool operator==(const tgZoneInfo&) const = default;
};

struct tgDevice {
  std::string ChipName;
  std::string Family;
  std::string ChipType;
  std::string Maker;
  std::string IdText;
  std::string SpecialKey;
  std::string DefaultFile;
  std::string ConfigFile;
  bool HasConfigFile = false;
  int IdCount = 0;
  int SocketPins = 0;
  std::array<tgIdPattern, kMaxIdPatterns> Ids{};
  std::array<tgZoneInfo, kZoneCount> Zone{};
  bool NoRetry = false;
  bool Tag97Flag = false;
  int ReadBlockSize = 0;
  int WriteBlockSize = 0;
  int AddressWidth = 0;
  int ReadBlockSizeRaw = 0;
  int WriteBlockSizeRaw = 0;
  bool Tag101Flag = false;
  bool ProgramZerosBeforeErase = false;
  bool RecommendVerify = false;
  std::string SpecialKey2;
  std::string DefaultFileZone;
  std::string NoVerifyText;
  std::string EraseParamText;
  std::array<std::uint8_t, kEraseParamBytes> EraseParam{};
  std::string AlgorithmFile;
  std::string Adapter;
  std::string Tag144Text;
  std::string Tag145Text;
  std::string ExemptPinText;
  std::array<int, kMaxExemptPins> ExemptPins{};
  int ExemptPinCount = 0;
  std::string ChipParamKey;
  bool SendChipParams = false;
  std::array<std::uint8_t, kChipParamBytes> ChipParams{};
  bool Tag147Flag = false;
  bool NoInnerFlashTarget = false;
  bool NoCardTarget = false;
  // What the key texts above mean for this chip; set with them when the record is read.
  ChipRules Rules;
  // What the chip offers, from Rules; set with it.
  ChipCapabilities Capabilities;
  // Works Rules and Capabilities out again, for records whose key texts were set by hand.
  void UpdateRules();
  bool operator==(const tgDevice&) const = default;
};

struct tgOvInfor {
  std::array<int, kOpcodeCount> Opcode{};
  std::array<int, kOpcodeCount> Timeout{};  // milliseconds
  bool CanErase = false;
  bool CanReadId = false;
  std::string HeaderTag1Text;
  std::string HeaderTag0Text;
  std::string HeaderTag20Text;
  int PinCount = 0;
  int PinOffset = 0;
  int Tag19Value = 0;
  bool PinSideSwap = false;
  std::array<std::array<int, kMaxPowerPins>, kPowerPinLists> PowerPins{};
  std::array<int, kMaxPowerPins> Tag99Pins{};
  std::array<std::array<int, kPinRecordValues>, kMaxPinRecords> PinRecords{};
  std::array<int, kTag113Values> Tag113Values{};
  std::array<int, kMaxExemptSocketPins> ExemptSocketPins{};
  int ExemptSocketPinCount = 0;
  std::array<int, kPowerPinLists> PowerPinCounts{};
  int Tag99Count = 0;
  int PinRecordCount = 0;
  bool operator==(const tgOvInfor&) const = default;
};

class CBasicInfo : public tgDevice, public tgOvInfor {
 public:
  // Without a context the record can be filled by hand but not loaded from the catalogue.
  CBasicInfo();
  explicit CBasicInfo(AppContext& ctx);

  // Prepares the header part for a new header: time-outs, pin-list counts, pin records and the
  // tag-113 values are zeroed; opcodes, pin numbers, flags and texts stay.
  void Clear();

  // Makes the named chip current (UTF-8 names; empty names pick the catalogue's first chip).
  // On failure CatalogError says why, and the record and the main-window members it sets are
  // exactly as they were before the call.
  bool LoadChip(const std::string& chipName, const std::string& maker);
  // Looks the chip up in index.dvx: its record's length and offset in data.dvf. A find sets
  // ChipName.
  bool FindInIndex(const std::string& chipName, const std::string& maker, int& length, int& offset);
  // Parses one record of data.dvf (GBK texts) and then the header of its algorithm file; all or
  // nothing.
  bool ParseChipRecord(const std::uint8_t* record, int length);
  // Reads the header of an algorithm file of the model's algorithm folder into tgOvInfor; all or
  // nothing. Also used directly by the EPROM detection.
  bool ReadAlgorithmHeader(const std::string& fileName);

 private:
  AppContext* ctx_ = nullptr;
};

}  // namespace fb
