/*
 * Converts the image's fixed structures to and from bytes, judges whether a step stays inside its
 * bounds, and prepares names, text fields and the build time. Steps and the information block each
 * have an encoder and a decoder that share literal byte offsets, so a change to one side must be
 * made on the other. StepFits works from a step in memory and the stored zone lengths, and its
 * helpers rely on the checks it has already made. No function keeps state between calls.
 */
#include "libs/offline_image/image_format.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace fb::offline {

void EncodeStep(const OperationStep& s, std::uint8_t out[kStepSize]) {
  // Bytes 17 to 23, 35 and 36 belong to no member and stay 0. DecodeStep skips them, so other
  // values there are lost when a step is decoded and encoded again.
  std::memset(out, 0, kStepSize);
  out[0] = s.commandLength;
  out[1] = s.transport;
  PutBe32(out + 2, s.repeatCount);
  out[6] = s.advanceKind;
  PutBe16(out + 7, s.addressAdvance);
  out[9] = s.zoneNumber;
  PutBe32(out + 10, s.sendOffset);
  out[14] = s.sendPosition;
  PutBe16(out + 15, s.sendLength);
  out[24] = s.checkStart;
  out[25] = s.checkLength;
  out[26] = s.checkCount;
  out[27] = s.checkPosition;
  PutBe32(out + 28, s.compareOffset);
  out[32] = s.compareKind;
  PutBe16(out + 33, s.compareLength);
  out[37] = s.flags;
  out[38] = s.serialFlags;
  std::copy(s.command.begin(), s.command.end(), out + 39);
}

OperationStep DecodeStep(const std::uint8_t in[kStepSize]) {
  OperationStep s;
  s.commandLength = in[0];
  s.transport = in[1];
  s.repeatCount = Be32(in + 2);
  s.advanceKind = in[6];
  s.addressAdvance = static_cast<std::uint16_t>(Be16(in + 7));
  s.zoneNumber = in[9];
  s.sendOffset = Be32(in + 10);
  s.sendPosition = in[14];
  s.sendLength = static_cast<std::uint16_t>(Be16(in + 15));
  s.checkStart = in[24];
  s.checkLength = in[25];
  s.checkCount = in[26];
  s.checkPosition = in[27];
  s.compareOffset = Be32(in + 28);
  s.compareKind = in[32];
  s.compareLength = static_cast<std::uint16_t>(Be16(in + 33));
  s.flags = in[37];
  s.serialFlags = in[38];
  // The command fills the rest of the step: 107 - 39 = 68 bytes, exactly kCommandBytes. Changing
  // one of these sizes alone would overrun or shorten the copy.
  std::copy(in + 39, in + kStepSize, s.command.begin());
  return s;
}

void EncodeSectionHead(const OperationSection& section, std::uint8_t out[kSectionHeadSize]) {
  std::copy(section.busyText.begin(), section.busyText.end(), out);
  std::copy(section.errorText.begin(), section.errorText.end(), out + 16);
  std::copy(section.doneText.begin(), section.doneText.end(), out + 32);
  PutBe32(out + 48, section.progress);
  // The count has a single byte, so the caller must keep to kMaxSteps; 256 steps would be stored
  // as 0. The fields fill all 53 bytes, which is why nothing is cleared first.
  out[52] = static_cast<std::uint8_t>(section.steps.size());
}

void EncodeInfoBlock(const ProjectInfo& info, std::uint8_t out[kInfoBlockSize]) {
  // Clears byte 15, after the seven time bytes, and everything from byte 160, where the memo ends.
  std::memset(out, 0, kInfoBlockSize);
  PutBe32(out, info.length);
  std::copy(info.checksum.begin(), info.checksum.end(), out + 4);
  std::copy(info.time.begin(), info.time.end(), out + 8);
  std::copy(info.maker.begin(), info.maker.end(), out + 16);
  std::copy(info.memo.begin(), info.memo.end(), out + 32);
}

ProjectInfo DecodeInfoBlock(const std::uint8_t in[kInfoBlockSize]) {
  ProjectInfo info;
  info.length = Be32(in);
  std::copy(in + 4, in + 8, info.checksum.begin());
  std::copy(in + 8, in + 15, info.time.begin());
  std::copy(in + 16, in + 32, info.maker.begin());
  std::copy(in + 32, in + 32 + kMemoBytes, info.memo.begin());
  return info;
}

namespace {

bool SliceFits(std::uint32_t offset, std::uint32_t repeat, std::uint32_t length, std::uint32_t size) {
  // Worked out in 64 bits, because 0x20000 repetitions of 0x8000 bytes make 2^32, which would be 0
  // in 32 bits and seem to fit.
  return std::uint64_t{offset} + std::uint64_t{repeat} * length <= size;
}

// What the step's repetitions may move: its zone's bytes, or the largest zone's.
std::uint32_t RepeatRoom(const OperationStep& s, std::span<const std::uint32_t> zoneLengths) {
  // The index is valid only because StepFits has already refused zone numbers beyond the list.
  if (s.zoneNumber > 0) return zoneLengths[s.zoneNumber - 1u] & ~kZoneNoData;
  // Starting at 1 lets a step without a zone run once even when the image has no zones or only
  // empty ones.
  std::uint32_t largest = 1;
  for (std::uint32_t length : zoneLengths) largest = std::max(largest, length & ~kZoneNoData);
  return largest;
}

// What one repetition of a step moves: the bytes it sends or compares, at least one.
std::uint32_t StepRepeatBytes(const OperationStep& s) {
  // The floor of one byte keeps a step that moves no data from repeating without limit.
  std::uint32_t bytes = 1;
  if (s.flags & kStepSend) bytes = std::max<std::uint32_t>(bytes, s.sendLength);
  if (s.flags & (kStepCompare | kStepBlank)) bytes = std::max<std::uint32_t>(bytes, s.compareLength);
  return bytes;
}

}  // namespace

bool StepFits(const OperationStep& s, std::span<const std::uint32_t> zoneLengths) {
  if (s.commandLength > kCommandBytes || s.repeatCount == 0) return false;
  if ((s.flags & (kStepCheck | kStepBlank)) && s.checkPosition + s.checkLength > kCommandBytes) return false;
  // Needed besides the check above: with checkLength 0 and checkPosition 68 that one passes, but
  // the blank value still takes one byte, past the end of the command.
  if ((s.flags & kStepBlank) && s.checkPosition + BlankValueBytes(s) > kCommandBytes) return false;
  if (s.zoneNumber > zoneLengths.size()) return false;
  // Data steps are bounded by their slices below; the others, reading the chip or sending a
  // command, by what their zone could take.
  if (!SliceFits(0, s.repeatCount, StepRepeatBytes(s), RepeatRoom(s, zoneLengths))) return false;
  if (!(s.flags & (kStepSend | kStepCompare))) return true;
  if (s.zoneNumber == 0) return false;
  const std::uint32_t size = zoneLengths[s.zoneNumber - 1u];
  // The slices of an entry without data are not checked, though its repetitions were already
  // bounded by the length without the mark. Past this line size is a plain length.
  if (size & kZoneNoData) return true;
  if ((s.flags & kStepSend) && !SliceFits(s.sendOffset, s.repeatCount, s.sendLength, size)) return false;
  return !(s.flags & kStepCompare) || SliceFits(s.compareOffset, s.repeatCount, s.compareLength, size);
}

std::string_view CutGbk(std::string_view gbk, std::size_t maxBytes) {
  if (gbk.size() <= maxBytes) return gbk;
  // A lead byte 0x81..0xFE starts a two-byte character; everything else is one byte.
  std::size_t at = 0;
  // The walk starts at the front because a second byte can also lie in the lead range, so a look
  // at the cut alone could not tell the two apart. With "A", C4, E3 and a limit of 2, the pair
  // would end at 3, so only "A" is kept.
  while (at < gbk.size()) {
    const auto b = static_cast<std::uint8_t>(gbk[at]);
    const std::size_t width = b >= 0x81 && b <= 0xFE && at + 1 < gbk.size() ? 2 : 1;
    if (at + width > maxBytes) break;
    at += width;
  }
  return gbk.substr(0, at);
}

TextField MakeTextField(std::string_view gbk) {
  // Zeroed first for the padding. A text of 16 bytes leaves no 0 at the end, and FieldText then
  // stops at the field's edge.
  TextField field{};
  std::string_view cut = CutGbk(gbk, kTextField);
  std::copy(cut.begin(), cut.end(), field.begin());
  return field;
}

std::string FieldText(std::span<const std::uint8_t> field) {
  auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

std::string ImageName(std::string_view utf8) {
  std::string out;
  if (Utf8ToGbk(utf8, out) || Utf8ToGb18030(utf8, out)) return out;
  return std::string(utf8);
}

bool ProgrammerTakesName(std::string_view imageName) {
  if (imageName.empty() || imageName.size() > kMaxNameBytes) return false;
  // Read as GB18030 and written as GBK, the same bytes again: GBK holds every letter.
  std::string utf8, gbk;
  return GbkToUtf8(imageName, utf8) && Utf8ToGbk(utf8, gbk) && gbk == imageName;
}

std::optional<std::array<std::uint8_t, 7>> BcdTime(std::string_view digits) {
  if (digits.size() != 14) return std::nullopt;
  std::array<std::uint8_t, 7> out{};
  for (std::size_t i = 0; i < 7; ++i) {
    const char hi = digits[2 * i], lo = digits[2 * i + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return std::nullopt;
    // Each pair of digits becomes one byte, the first in the high half: "59" gives 0x59. Only
    // digits are tested, not whether they form a real date.
    out[i] = static_cast<std::uint8_t>(((hi - '0') << 4) | (lo - '0'));
  }
  return out;
}

}  // namespace fb::offline
