#pragma once
// The offline-project image: the byte image the programmer runs without a computer. Fusebay
// writes it, Vaultdesk reads it, re-lays it out and keeps it on the programmer's storage.
//
// Layout: a record list (type byte, 16-bit big-endian length, value) closed by a single 0 byte,
// then raw sections that records point to by 32-bit big-endian offsets, then a 512-byte
// information block. Every number of the list and of the fixed structures below is big-endian,
// except the quantity (low byte first) and the command bytes inside a step, which follow the
// programmer's own command formats. Texts are the system code page's bytes (GBK).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fb::offline {

enum RecordType : std::uint8_t {
  kRecEnd = 0,
  kRecName = 1,
  kRecChip = 2,
  kRecPassword = 3,
  kRecAlgorithm = 4,
  kRecSerial = 5,
  kRecParameters = 6,
  kRecZones = 7,
  kRecPowerOff = 8,
  kRecPinMasks = 9,
  kRecQuantity = 10,
  kRecPowerPins = 12,
  kRecMenu = 13,
  kRecSignature = 15,
  kRecInfo = 255,
};

inline constexpr char kSignature[] = "QuarvelinkV1.1";
inline constexpr std::size_t kRecordHead = 3;
inline constexpr std::size_t kSectionRecordValue = 6;
inline constexpr std::uint16_t kLongLengthMark = 0xFFFF;  // the real length is the next byte
inline constexpr std::size_t kMaxNameBytes = 252;         // the name record fits 256 bytes
inline constexpr std::size_t kMaxChipNameBytes = 254;
inline constexpr std::size_t kTextField = 16;
inline constexpr std::size_t kZoneEntrySize = 28;
inline constexpr std::size_t kMaxZoneEntries = 5;
inline constexpr std::size_t kMenuEntryHead = 22;
inline constexpr std::size_t kSectionHeadSize = 53;
inline constexpr std::size_t kStepSize = 107;
inline constexpr std::size_t kCommandBytes = 68;
inline constexpr std::size_t kMaxSteps = 255;
inline constexpr std::size_t kMaxEntrySections = 255;
inline constexpr std::size_t kInfoBlockSize = 512;
inline constexpr std::size_t kMemoBytes = 128;
inline constexpr std::size_t kParameterSectionSize = 6818;
inline constexpr std::size_t kMaxAlgorithmCode = 16384;
inline constexpr std::size_t kSerialRecordValue = 12;
inline constexpr std::uint16_t kNoQuantityLimit = 0xFFFF;
inline constexpr std::uint32_t kZoneNoData = 0x80000000u;  // ZoneEntry length bit: no data carried
// Progress values are percent with 24 fraction bits.
inline constexpr std::uint32_t kProgressOne = 1u << 24;

// Transport of a step.
inline constexpr std::uint8_t kTransportFrame = 0xFF;
inline constexpr std::uint8_t kTransportNone = 0x00;
inline constexpr std::uint8_t kTransportIn = 0x01;   // data comes back from the chip
inline constexpr std::uint8_t kTransportOut = 0x03;  // data goes to the chip

// Step flags.
inline constexpr std::uint8_t kStepRepeat = 0x01;
inline constexpr std::uint8_t kStepSend = 0x02;
inline constexpr std::uint8_t kStepCheck = 0x08;
inline constexpr std::uint8_t kStepCompare = 0x10;
inline constexpr std::uint8_t kStepBlank = 0x80;
inline constexpr std::uint8_t kStepKnownFlags = 0x9B;
inline constexpr std::uint8_t kAdvanceAddress = 4;
inline constexpr std::uint8_t kCompareFrame = 4;
inline constexpr std::uint8_t kSerialZone = 0x01;

// Menu entry kinds.
inline constexpr std::uint8_t kMenuSingle = 0;
inline constexpr std::uint8_t kMenuAuto = 1;
inline constexpr std::uint8_t kMenuMassProduct = 2;

using TextField = std::array<std::uint8_t, kTextField>;
using PasswordBlock = std::array<std::uint8_t, 4>;

// One programmer command, maybe repeated over a range of zone data, with what to check in the
// reply. Encoded as 107 bytes.
struct OperationStep {
  std::uint8_t commandLength = 0;
  std::uint8_t transport = kTransportFrame;
  std::uint32_t repeatCount = 1;
  std::uint8_t advanceKind = 0;
  std::uint16_t addressAdvance = 0;
  std::uint8_t zoneNumber = 0;  // 1-based ZoneEntry, 0 none
  std::uint32_t sendOffset = 0;
  std::uint8_t sendPosition = 0;
  std::uint16_t sendLength = 0;
  std::uint8_t checkStart = 0;
  std::uint8_t checkLength = 0;
  std::uint8_t checkCount = 0;
  std::uint8_t checkPosition = 0;
  std::uint32_t compareOffset = 0;
  std::uint8_t compareKind = 0;
  std::uint16_t compareLength = 0;
  std::uint8_t flags = 0;
  std::uint8_t serialFlags = 0;
  // The command bytes, then the stored patterns where checkPosition points; 0 elsewhere.
  std::array<std::uint8_t, kCommandBytes> command{};

  bool operator==(const OperationStep&) const = default;
};

// One operation as the programmer shows and runs it.
struct OperationSection {
  TextField busyText{}, errorText{}, doneText{};
  std::uint32_t progress = 0;  // percent per step, 24 fraction bits
  std::vector<OperationStep> steps;

  std::size_t EncodedSize() const { return kSectionHeadSize + kStepSize * steps.size(); }
  bool operator==(const OperationSection&) const = default;
};

struct MenuEntry {
  std::uint8_t kind = kMenuSingle;
  TextField name{};
  std::string help;  // without its terminating NUL
  std::vector<OperationSection> sections;
  bool operator==(const MenuEntry&) const = default;
};

struct ZoneEntry {
  std::uint32_t length = 0;  // as stored, kZoneNoData included
  TextField name{};
  std::array<std::uint8_t, 4> reserved{};
  std::vector<std::uint8_t> data;  // empty when the entry carries none
  bool operator==(const ZoneEntry&) const = default;
};

struct SerialRecord {
  std::uint8_t mode = 1;
  std::uint32_t position = 0;  // byte position of the number in its zone's data
  std::uint8_t length = 0;     // bytes of the number
  std::vector<std::uint8_t> code;
  bool operator==(const SerialRecord&) const = default;
};

// The closing 512 bytes.
struct ProjectInfo {
  std::uint32_t length = 0;             // as stored: with the block (Fusebay) or without (Vaultdesk)
  std::array<std::uint8_t, 4> checksum{};  // CCRC of every byte before the block
  std::array<std::uint8_t, 7> time{};      // BCD yyyy mm dd hh nn ss
  TextField maker{};
  std::array<std::uint8_t, kMemoBytes> memo{};
  bool operator==(const ProjectInfo&) const = default;
};

// An image decoded. Optional records are absent when the image has none.
struct OfflineImage {
  std::optional<std::string> signature;  // without the NUL
  std::optional<std::string> name;
  std::optional<std::string> chip;
  std::optional<std::uint16_t> quantity;
  std::optional<PasswordBlock> password;
  std::optional<std::vector<std::uint8_t>> algorithm;
  std::optional<SerialRecord> serial;
  std::optional<std::vector<std::uint8_t>> parameters;
  std::optional<std::vector<ZoneEntry>> zones;
  std::optional<std::array<std::uint8_t, 4>> powerOff;
  std::optional<std::array<std::uint8_t, 12>> pinMasks;
  std::optional<std::vector<std::vector<std::uint8_t>>> powerPins;  // blocks
  std::optional<std::vector<MenuEntry>> menu;
  ProjectInfo info;
  bool operator==(const OfflineImage&) const = default;
};

// --- fixed structures ---
void EncodeStep(const OperationStep& step, std::uint8_t out[kStepSize]);
OperationStep DecodeStep(const std::uint8_t in[kStepSize]);
void EncodeSectionHead(const OperationSection& section, std::uint8_t out[kSectionHeadSize]);
void EncodeInfoBlock(const ProjectInfo& info, std::uint8_t out[kInfoBlockSize]);
ProjectInfo DecodeInfoBlock(const std::uint8_t in[kInfoBlockSize]);

// The step's command, stored patterns, blank value and data slices lie inside their bounds, and
// its repetitions move no more bytes than its zone holds (a step that names no zone: than the
// image's largest zone); every repetition counts as at least one byte. zoneLengths holds the
// stored length of each ZoneEntry; an entry marked kZoneNoData has no slices to check.
bool StepFits(const OperationStep& step, std::span<const std::uint32_t> zoneLengths);

// The bytes of a blank step's blank value at checkPosition: two for 16-bit cells (checkLength
// 2), else one.
inline std::size_t BlankValueBytes(const OperationStep& step) { return step.checkLength == 2 ? 2 : 1; }

// --- numbers ---
inline void PutBe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
inline std::uint32_t Be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
inline std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// --- texts ---
// The longest head of a GBK text of at most maxBytes bytes that does not split a character.
std::string_view CutGbk(std::string_view gbk, std::size_t maxBytes);
// A 16-byte field: the text's first bytes (cut at a character boundary), padded with 0.
TextField MakeTextField(std::string_view gbk);
// The field's text up to its first 0.
std::string FieldText(std::span<const std::uint8_t> field);
// A name (UTF-8) as Vaultdesk writes it into an image and a lookup must match it: GBK when GBK
// holds the whole text, else GB18030 (which keeps letters GBK lacks), else the bytes as given.
std::string ImageName(std::string_view utf8);
// Whether the programmer takes a project name as an image holds it: 1 to kMaxNameBytes bytes of
// GBK (its screen knows GBK alone), as Make Offline Project makes them. A name GB18030 keeps for
// letters GBK lacks is not one: Vaultdesk's Export and Import go by this.
bool ProgrammerTakesName(std::string_view imageName);

// --- the build time ---
// "yyyymmddhhnnss" as 7 BCD bytes; nullopt unless the text is 14 decimal digits.
std::optional<std::array<std::uint8_t, 7>> BcdTime(std::string_view digits);

}  // namespace fb::offline
