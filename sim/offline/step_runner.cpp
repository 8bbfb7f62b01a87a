/*
 * Plays one stored step against the firmware port and turns the first departure from what the step
 * expects into a report. Run sorts steps by transport into old frames, single command packets and
 * phased transfers, and each path hands its reply or data to Judge. Zone data to send or compare
 * comes through Slice, which checks the bounds. Two things outlive a step: the open transfer, and
 * the place where the last blank check ended. So the steps of one job must go in their stored
 * order through the same runner.
 */
#include "sim/offline/step_runner.h"

#include <algorithm>

#include "base/text.h"
#include "protocol/chip_refusal.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/crc_signature.h"
#include "sim/core/bulk_phase.h"
#include "sim/core/hex_text.h"
#include "sim/offline/run_bound.h"

namespace fb::sim {

namespace {

using offline::OperationStep;

// The wire frame starts with its mark.
constexpr std::size_t kFrameHead = 4;
// The serial-number step: one byte that starts the programmer's own serial-number routine.
constexpr std::uint8_t kSerialStep = 0x02;
// A CRC verify: the signature the chip reports of a zone (or part of one), asked for with the
// zone's read opcode at an address (bytes 4-5) for a count of bytes (6-7), checked against the
// signature stored in the step.
constexpr std::uint8_t kFrameCrc = 0x12;
// Bytes 4 to 7 must be there before RunCrcFrame or SignedArea may read the address and count from
// them.
constexpr std::size_t kCrcCommandBytes = 8;
// The LPC900 algorithm's frame that answers the signature of the whole flash (code and ISP zones).
constexpr std::uint8_t kLpc900FlashCrc = 0x32;
// Byte 3 of a transfer's command holds one of these; RunPhase turns down other values.
constexpr std::uint8_t kPhaseStart = 1, kPhaseData = 2, kPhaseEnd = 3;

StepReport Failed(std::string detail) { return {StepOutcome::Failed, std::move(detail)}; }
StepReport CannotRun(std::string detail) { return {StepOutcome::CannotRun, std::move(detail)}; }

// The little-endian number of width bytes at at, plus delta.
void AdvanceAddress(std::vector<std::uint8_t>& bytes, std::size_t at, int width, std::uint64_t delta) {
  // The bytes are widened to 64 bits, added to and cut back to width, so a carry out of the field
  // is lost. With width 2 and delta 1, FF 01 (0x01FF) becomes 00 02, and FF FF wraps to 00 00.
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint64_t{bytes[at + static_cast<std::size_t>(i)]} << (8 * i);
  v += delta;
  for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// "1E 51 06"
std::string SpacedBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) text += (text.empty() ? "" : " ") + HexUpper(b, 2);
  return text;
}

std::string Count(std::uint64_t n) { return std::to_string(n); }

// How the computer's link fails the work an opcode of the algorithm does when the chip refuses
// it: a frame or command the algorithm gives no role fails as a refused frame does there.
ErrorCode WorkFailure(const Descriptor& algorithm, std::uint8_t opcode) {
  const OpcodeEntry* entry = algorithm.FindOpcode(opcode);
  if (!entry) return ec::FrameRefused;
  switch (entry->role) {
    case Role::PowerOn: return ec::PowerOn;
    case Role::PowerOff: return ec::PowerOff;
    case Role::Read:
    case Role::ExtraA:
    case Role::ExtraB: return ec::Read;
    case Role::Program: return ec::Program;
    case Role::ReadId: return ec::ChipId;
    case Role::Erase: return ec::Erase;
    case Role::Protect: return ec::Protect;
    case Role::Unprotect: return ec::Unprotect;
    default: return ec::FrameRefused;
  }
}

}  // namespace

// Zone numbers count from 1, so number 1 is index 0. A number of 0 or less, or one past the list,
// gives null, and callers then fall back to the project's own names and byte offsets.
const ZonePlace* StepRunner::PlaceOf(int zoneNumber) const {
  if (zoneNumber < 1 || static_cast<std::size_t>(zoneNumber) > places_.size()) return nullptr;
  return &places_[static_cast<std::size_t>(zoneNumber - 1)];
}

// Tries three names in turn: the one given with the place, the one stored in the project (GBK
// bytes), and last the bare entry number.
std::string StepRunner::ZoneText(int zoneNumber) const {
  std::string name;
  if (const ZonePlace* place = PlaceOf(zoneNumber)) name = place->name;
  if (name.empty() && zoneNumber >= 1 && static_cast<std::size_t>(zoneNumber) <= zones_.size()) {
    const std::string stored = offline::FieldText(zones_[static_cast<std::size_t>(zoneNumber - 1)].name);
    // Whatever a failed conversion left in name is dropped, so that the entry number is used
    // instead of broken text.
    if (!GbkToUtf8(stored, name)) name.clear();
  }
  if (name.empty()) return wording_.Say(RunPhrase::ZoneEntry, {Count(static_cast<std::uint64_t>(zoneNumber))});
  return wording_.ZoneName(name);
}

// A project has entries just for the zones its algorithm has, in the algorithm's order, so the
// entry is one more than the number of present zones before t. With zones 0 and 2 present and 1
// absent, zone 2 is entry 2.
int StepRunner::EntryOfZone(int t) const {
  if (t < 0 || t >= kDescriptorZones || !algorithm_.zones[static_cast<std::size_t>(t)].present) return 0;
  int entry = 1;
  for (int k = 0; k < t; ++k) entry += algorithm_.zones[static_cast<std::size_t>(k)].present ? 1 : 0;
  return entry;
}

// A fuse number comes first, then an address, then the byte offset, by what the place knows. An
// offset past the end of the fuse map falls through to the later forms.
std::string StepRunner::CellPlace(int zoneNumber, std::uint64_t offset, int cellBytes) const {
  const ZonePlace* place = PlaceOf(zoneNumber);
  if (place && offset < place->fuses.size()) return wording_.Say(RunPhrase::Fuse, {Count(place->fuses[offset])});
  if (place && place->first) {
    // The sum counts bytes, so a word cell shows half of it: first 0x100 and offset 0x42 give
    // 0x142, shown as 0x000000A1.
    const std::uint64_t address = *place->first + offset;
    return "0x" + HexUpper(cellBytes == 2 ? address / 2 : address, 8);
  }
  return wording_.Say(RunPhrase::ByteOffset, {"0x" + HexUpper(offset, 8)});
}

// Values in a fuse zone are written in decimal, others in hex with two digits for a byte and four
// for a word.
std::string StepRunner::CellValue(int zoneNumber, std::uint32_t value, int cellBytes) const {
  const ZonePlace* place = PlaceOf(zoneNumber);
  if (place && !place->fuses.empty()) return Count(value);
  return "0x" + HexUpper(value, cellBytes == 2 ? 4 : 2);
}

// The chip's value stands before the wanted one; both are 32-bit, so callers that swap them get no
// warning from the compiler.
std::string StepRunner::Difference(MsgId lead, int zoneNumber, std::uint64_t offset, int cellBytes,
                                   std::uint32_t chip, std::uint32_t wanted) const {
  return wording_.Msg(lead) + ZoneText(zoneNumber) + "(" + CellPlace(zoneNumber, offset, cellBytes) + ": " +
         CellValue(zoneNumber, chip, cellBytes) + "/ " + CellValue(zoneNumber, wanted, cellBytes) + ")";
}

std::string StepRunner::SignedArea(const OperationStep& s) const {
  // A frame's command keeps its opcode in byte 1, a command packet in byte 2.
  const std::uint8_t op = s.transport == offline::kTransportFrame ? s.command[1] : s.command[2];
  if (algorithm_.family == Family::Lpc900 && op == kLpc900FlashCrc)
    return ZoneText(EntryOfZone(0)) + ", " + ZoneText(EntryOfZone(1));
  const OpcodeEntry* entry = algorithm_.FindOpcode(op);
  // An opcode that is unknown or tied to no zone leaves the area empty, and the message then ends
  // after its lead text.
  if (!entry || entry->zone < 0) return {};
  std::string area = ZoneText(EntryOfZone(entry->zone));
  if (s.command[0] != kFrameCrc || s.commandLength < kCrcCommandBytes) return area;
  // A part of the zone goes by the name the family's verify window gives it.
  const std::uint32_t address = static_cast<std::uint32_t>(s.command[4] | s.command[5] << 8);
  // The address decides which named part is meant; where no named part is found, the whole zone's
  // name stands.
  const auto part = SignedRangeAt(algorithm_, entry->zone, address, 0, 4);
  return part && !part->name.empty() ? std::string(part->name) : area;
}

// Only an ID frame sets the two IDs side by side. Other steps with a stored pattern are taken as
// signature checks and name the area instead.
std::string StepRunner::PatternMismatch(const OperationStep& s, std::span<const std::uint8_t> got) const {
  if (s.command[0] != kFrameId) return wording_.Msg(S_VerifyNotPass) + SignedArea(s);
  // The chip's ID against the one expected, as the window sets them side by side.
  std::string patterns = expectedId_;
  // An expected ID given by the caller wins, and the loop then does not run. Otherwise the
  // patterns are listed from the command, where they lie back to back: with checkPosition 8 and
  // checkLength 3, the second starts at byte 11.
  for (std::size_t i = 0; i < s.checkCount && expectedId_.empty(); ++i) {
    const std::size_t at = s.checkPosition + i * s.checkLength;
    // A pattern that would run past the command ends the list, at the same place where Judge stops
    // matching.
    if (at + s.checkLength > s.command.size()) break;
    patterns += (patterns.empty() ? "" : ", ") + SpacedBytes(std::span(s.command).subspan(at, s.checkLength));
  }
  return wording_.Msg(S_elID) + IdMismatchDetail(SpacedBytes(got), patterns);
}

StepReport StepRunner::NoReply(bool frame, std::uint8_t opcode) const {
  return Failed(wording_.Say(RunPhrase::NoReply,
                             {wording_.Say(frame ? RunPhrase::FrameWord : RunPhrase::CommandWord), HexNumber(opcode)}));
}

// Asks the port for a modelling gap before it reads the status as the chip's word, since a step
// the simulation cannot do must not be reported as a chip failure.
StepReport StepRunner::Refused(std::uint8_t status, bool frame, std::uint8_t opcode, ErrorCode failure) const {
  const std::string form = wording_.Say(frame ? RunPhrase::FrameWord : RunPhrase::CommandWord);
  if (std::string gap = port_.NotModelled(); !gap.empty()) {
    // Every operation the chip's algorithm has is modelled: one it lacks is the project's fault.
    if (!algorithm_.FindOpcode(opcode)) return Failed(wording_.Say(RunPhrase::NoOperation, {form, HexNumber(opcode)}));
    return CannotRun(std::move(gap));
  }
  // A failure left at ec::Ok gives way to the code of the opcode's role. ChipRefusal then joins
  // that code with the status into the one whose words are looked up.
  return Failed(RefusalText(ChipRefusal(failure ? failure : WorkFailure(algorithm_, opcode), status)));
}

// An ID refusal carries no bytes read from the chip, so the first side of the comparison is passed
// empty.
std::string StepRunner::RefusalText(ErrorCode code) const {
  // The chip's answers, as the window reports them.
  if (code == ec::ChipId)
    return wording_.Msg(S_elID) + IdMismatchDetail({}, expectedId_.empty() ? SpacedBytes(algorithm_.id) : expectedId_);
  return wording_.Msg(ReporterMessage(code));
}

// The result is a view into the project's zone data, not a copy, so it holds only as long as that
// data stays unchanged.
std::optional<std::span<const std::uint8_t>> StepRunner::Slice(int zoneNumber, std::uint64_t offset, std::size_t length,
                                                                std::string& why) const {
  if (zoneNumber < 1 || static_cast<std::size_t>(zoneNumber) > zones_.size()) {
    why = wording_.Say(RunPhrase::NoSuchEntry, {Count(static_cast<std::uint64_t>(zoneNumber))});
    return std::nullopt;
  }
  const std::vector<std::uint8_t>& data = zones_[static_cast<std::size_t>(zoneNumber - 1)].data;
  // A slice may end exactly at the end of the data: with 256 bytes, offset 192 and length 64 pass,
  // offset 193 does not.
  if (offset + length > data.size()) {
    why = wording_.Say(RunPhrase::PastEntry, {HexNumber(static_cast<std::uint32_t>(offset)),
                                               HexNumber(static_cast<std::uint32_t>(offset + length)),
                                               ZoneText(zoneNumber), Count(data.size())});
    return std::nullopt;
  }
  return std::span(data).subspan(static_cast<std::size_t>(offset), length);
}

// Pattern, compare and blank checks each have their own flag and run in that order; the first that
// fails makes the report. Patterns are looked for in reply, while the other two checks read data.
// A step with none of the flags passes.
StepReport StepRunner::Judge(const OperationStep& s, std::uint32_t k, std::span<const std::uint8_t> reply,
                             std::span<const std::uint8_t> data, std::uint64_t blankFrom) {
  if ((s.flags & offline::kStepCheck) && s.checkCount > 0) {
    // Tested before the subspan, which has undefined behaviour when asked for more than the reply
    // holds.
    if (std::size_t{s.checkStart} + s.checkLength > reply.size()) return Failed(wording_.Say(RunPhrase::ReplyTooShort));
    const auto got = reply.subspan(s.checkStart, s.checkLength);
    bool matched = false;
    // One matching pattern is enough, so a step can accept several chip IDs or signatures.
    for (std::size_t i = 0; i < s.checkCount && !matched; ++i) {
      const std::size_t at = s.checkPosition + i * s.checkLength;
      if (at + s.checkLength > s.command.size()) break;
      matched = std::equal(got.begin(), got.end(), s.command.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (!matched) return Failed(PatternMismatch(s, got));
  }
  if (s.flags & offline::kStepCompare) {
    std::string why;
    // Each repetition has its own slice: compareOffset 0x100, compareLength 64 and k = 3 give
    // 0x1C0.
    const std::uint64_t offset = s.compareOffset + std::uint64_t{k} * s.compareLength;
    const auto expected = Slice(s.zoneNumber, offset, s.compareLength, why);
    if (!expected) return Failed(why);
    // This must come before std::mismatch, which takes its length from expected and would read
    // past shorter data. Bytes beyond the expected length are ignored.
    if (data.size() < expected->size())
      return Failed(wording_.Say(RunPhrase::GaveFewer, {Count(data.size()), Count(expected->size())}));
    const auto diff = std::mismatch(expected->begin(), expected->end(), data.begin());
    if (diff.first != expected->end()) {
      std::size_t i = static_cast<std::size_t>(diff.first - expected->begin());
      // A word zone's cell is the word that holds the byte (a zone's data start on a word).
      const ZonePlace* place = PlaceOf(s.zoneNumber);
      // 1 when the differing byte is the second of its word. A difference at zone offset 0x43 is
      // then shown as the word at 0x42.
      const std::size_t back = (offset + i) % 2;
      int cell = 1;
      // The word is shown only when both its bytes lie in this slice; at a cut edge the single
      // byte is shown instead, as value must not read outside either span.
      if (place && place->words && i >= back && i - back + 1 < expected->size()) i -= back, cell = 2;
      auto value = [&](std::span<const std::uint8_t> bytes) {
        return cell == 2 ? static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]) : std::uint32_t{bytes[i]};
      };
      return Failed(Difference(S_VerifyNotPass, s.zoneNumber, offset + i, cell, value(data), value(*expected)));
    }
  }
  if (s.flags & offline::kStepBlank) {
    // The width (2 for a word zone) sets how the blank value is read, the stride of the loop and
    // the cell size in the message.
    const std::size_t width = offline::BlankValueBytes(s);
    if (s.checkPosition + width > s.command.size()) return CannotRun("a blank step whose blank value lies past its command");
    if (data.size() < s.compareLength)
      return Failed(wording_.Say(RunPhrase::GaveFewerBlank, {Count(data.size()), Count(s.compareLength)}));
    // A word zone's blank value is stored high byte first, as its cells hold it.
    const std::uint32_t blank = width == 2 ? static_cast<std::uint32_t>(s.command[s.checkPosition] << 8 |
                                                                        s.command[s.checkPosition + 1u])
                                           : s.command[s.checkPosition];
    for (std::size_t i = 0; i + width <= s.compareLength; i += width) {
      const std::uint32_t held = width == 2 ? static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]) : data[i];
      if (held == blank) continue;
      // The first cell that is not blank ends the check. blankFrom turns its index in this block
      // into an offset in the zone.
      return Failed(Difference(S_NotBlank, s.zoneNumber, blankFrom + i, static_cast<int>(width), held, blank));
    }
  }
  return {};
}

// Frames branch off first because their commands have another layout. For the rest, the length
// limits checked here let RunSingle and RunPhase index the first bytes and copy the command into a
// packet without checks of their own.
StepReport StepRunner::Run(const OperationStep& s) {
  if (s.transport == offline::kTransportFrame) return RunFrame(s);
  if (s.commandLength < 8 || s.commandLength > kPacketSize || s.command[1] != kCommandMark)
    return CannotRun("a new-protocol step whose command is not a command packet");
  if (s.transport == offline::kTransportNone) return RunSingle(s);
  if (s.transport == offline::kTransportIn || s.transport == offline::kTransportOut) return RunPhase(s);
  return CannotRun("a step of transport " + HexNumber(s.transport));
}

// The stored command holds type, opcode, two length bytes and the payload. Each repetition builds
// a frame from it, with the type replaced by the frame mark and the check byte worked out afresh.
StepReport StepRunner::RunFrame(const OperationStep& s) {
  const std::uint8_t* c = s.command.data();
  const std::size_t n = s.commandLength;
  if (n == 1 && c[0] == kSerialStep) return CannotRun("the serial-number step (the programmer's own routine)");
  if (n < kFrameHead) return CannotRun("a frame step of " + std::to_string(n) + " command bytes");
  if (c[0] == kFrameCrc) return RunCrcFrame(s);
  if (c[0] != kFrameWrite && c[0] != kFrameId && c[0] != kFrameRead && c[0] != kFrameBlank)
    return CannotRun("a frame step of type " + HexNumber(c[0]));
  const std::size_t length = static_cast<std::size_t>(c[2] | c[3] << 8);  // payload and check byte
  if (length == 0) return CannotRun("a frame step without its check byte");
  const bool send = s.flags & offline::kStepSend;
  // The data is inserted at sendPosition, so that must be inside the command or right at its end.
  if (send && s.sendPosition > n) return CannotRun("a frame step whose data goes past its command");
  // The address advances per repetition; its width follows from the frame's layout.
  int width = 0;
  if ((s.flags & offline::kStepRepeat) && s.addressAdvance != 0) {
    // What is left of the length after the known parts is the address. A write has a check byte
    // and its data: length 67 with 64 data bytes leaves 2. The other types have a two-byte count
    // and a check byte: length 5 leaves 2.
    const std::size_t fixed = c[0] == kFrameWrite ? 1 + (send ? s.sendLength : 0) : 3;
    width = length > fixed ? static_cast<int>(length - fixed) : 0;
    // advanceKind serves here as the index of the address field. Bounding it by n is enough, as
    // inserting data only makes the body longer.
    if ((width != 2 && width != 3) || s.advanceKind + static_cast<std::size_t>(width) > n)
      return CannotRun("a frame step whose address field cannot be found");
  }
  // A blank check's rest step goes on from its block step.
  const bool blank = s.flags & offline::kStepBlank;
  std::uint64_t blankFrom = s.compareOffset;
  // Only a step without the repeat flag, in the zone checked last, continues from there. After 16
  // blocks of 256 bytes from 0, the rest step's cells are reported from 0x1000. The offset affects
  // the message, not what is compared.
  if (blank && !(s.flags & offline::kStepRepeat) && blankEnd_ && blankEnd_->zone == s.zoneNumber)
    blankFrom = blankEnd_->offset;
  std::vector<std::uint8_t> frame, reply;
  for (std::uint32_t k = 0; k < s.repeatCount; ++k) {
    // A fresh copy each time, because the advance is counted from the stored address as k times
    // addressAdvance; reusing the body would add the steps up and pile up the data.
    std::vector<std::uint8_t> body(c, c + n);
    if (send) {
      std::string why;
      const auto data = Slice(s.zoneNumber, s.sendOffset + std::uint64_t{k} * s.sendLength, s.sendLength, why);
      if (!data) return Failed(why);
      body.insert(body.begin() + s.sendPosition, data->begin(), data->end());
    }
    // Done after the insertion, so the index of the address counts in the body with its data
    // already in place.
    if (width) AdvanceAddress(body, s.advanceKind, width, std::uint64_t{k} * s.addressAdvance);
    // length includes the check byte, which the stored command does not hold, hence the 1 taken
    // off. With length 5, body bytes 4 to 7 go out and the frame is 9 bytes long. Bytes after the
    // payload stay out of the frame.
    if (body.size() < kFrameHead + length - 1) return CannotRun("a frame step shorter than its frame");
    frame.assign({kFrameMark, c[1], c[2], c[3]});
    frame.insert(frame.end(), body.begin() + kFrameHead, body.begin() + static_cast<std::ptrdiff_t>(kFrameHead + length - 1));
    // Must come last, as the check byte is worked out over the mark, head and payload gathered so
    // far.
    frame.push_back(FrameCheck(frame));
    if (!port_.Frame(frame, reply)) return NoReply(true, c[1]);
    // Four head bytes and a check byte are the least a reply can have; the status and length reads
    // and the subtraction below rely on it.
    if (reply.size() < kFrameHead + 1) return Failed(wording_.Say(RunPhrase::ShortFrame));
    if (reply[1] != kStatusDone) return Refused(reply[1], true, c[1]);
    const std::size_t announced = static_cast<std::size_t>(reply[2] | reply[3] << 8);
    // The payload is the smaller of what the reply announces and what arrived, both without the
    // check byte. Announcing 65 in a reply of 69 bytes gives 64; if only 40 bytes came, it gives
    // 35. An announced 0 counts as no data.
    const std::size_t held = std::min(announced > 0 ? announced - 1 : 0, reply.size() - kFrameHead - 1);
    const std::span<const std::uint8_t> whole(reply);
    // Pattern positions count from the start of the reply, head included, so Judge gets the whole
    // reply beside the bare payload.
    if (StepReport r = Judge(s, k, whole, whole.subspan(kFrameHead, held), blankFrom + std::uint64_t{k} * s.compareLength);
        r.outcome != StepOutcome::Done)
      return r;
  }
  // Reached only when every repetition passed, so a failed check does not move the place a rest
  // step goes on from.
  if (blank) blankEnd_ = BlankEnd{s.zoneNumber, blankFrom + std::uint64_t{s.repeatCount} * s.compareLength};
  return {};
}

StepReport StepRunner::RunCrcFrame(const OperationStep& s) {
  const std::uint8_t* c = s.command.data();
  if (s.commandLength < kCrcCommandBytes) return CannotRun("a CRC verify of " + std::to_string(s.commandLength) + " command bytes");
  // The algorithm reads the chip's signature as the computer's check after programming reads it:
  // count bytes at the address, with the zone's read opcode.
  const std::uint32_t address = static_cast<std::uint32_t>(c[4] | c[5] << 8);
  const auto width = static_cast<std::size_t>(algorithm_.addressWidth);
  // The address, two count bytes and the check byte. The length is worked out from the algorithm's
  // address width; the one in the stored command is not used.
  const auto length = static_cast<std::uint16_t>(width + 3);
  std::vector<std::uint8_t> frame = {kFrameMark, c[1], static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
  // The 16-bit address goes out low byte first and is filled with zeros to the algorithm's width:
  // 0x1234 at width 3 becomes 34 12 00.
  for (std::size_t i = 0; i < width; ++i) frame.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
  frame.insert(frame.end(), {c[6], c[7]});
  frame.push_back(FrameCheck(frame));
  std::vector<std::uint8_t> reply;
  // The same frame goes out each time, as nothing in it advances. The signature is matched as a
  // pattern in the reply, so no data is passed on.
  for (std::uint32_t k = 0; k < s.repeatCount; ++k) {
    if (!port_.Frame(frame, reply)) return NoReply(true, c[1]);
    if (reply.size() < kFrameHead + 1) return Failed(wording_.Say(RunPhrase::ShortFrame));
    if (reply[1] != kStatusDone) return Refused(reply[1], true, c[1]);
    if (StepReport r = Judge(s, k, reply, {}, 0); r.outcome != StepOutcome::Done) return r;
  }
  return {};
}

StepReport StepRunner::RunSingle(const OperationStep& s) {
  Packet packet{}, status{};
  // The packet starts zeroed, so a shorter command goes out padded with zeros.
  std::copy_n(s.command.begin(), s.commandLength, packet.begin());
  if (!port_.Command(packet, status)) return NoReply(false, s.command[2]);
  if (status[2] != kStatusDone) return Refused(status[2], false, s.command[2]);
  return Judge(s, 0, status, {}, 0);
}

bool StepRunner::IsCompare(const Transfer& t) { return t.type == kFrameRead && t.pipe == kBulkOutPipe; }

ErrorCode StepRunner::TransferFailure(const Transfer& t, std::uint8_t opcode) const {
  // A compare on the programmer's side fails as the computer's whole-zone verify does.
  return IsCompare(t) ? ErrorCode(ec::Verify) : WorkFailure(algorithm_, opcode);
}

// A start opens the transfer, data steps use it and an end closes it. The start's type, pipe and
// progress are kept in transfer_ because the later steps depend on them.
StepReport StepRunner::RunPhase(const OperationStep& s) {
  const std::uint8_t phase = s.command[3];
  Packet packet{}, status{};
  if (phase == kPhaseStart) {
    std::copy_n(s.command.begin(), s.commandLength, packet.begin());
    // Dropped before the command is sent, so that a start that fails cannot leave an earlier
    // transfer open for the data steps that follow.
    transfer_.reset();
    if (!port_.Command(packet, status)) return NoReply(false, s.command[2]);
    const Transfer started{s.command[0], s.command[4]};
    if (status[2] != kStatusDone) return Refused(status[2], false, s.command[2], TransferFailure(started, s.command[2]));
    transfer_ = started;
    return {};
  }
  if (!transfer_) return CannotRun("a transfer step without the step that starts the transfer");
  if (phase == kPhaseEnd) {
    // Copied out before the reset, since the failure code and the compare message below still need
    // the type, pipe and zone.
    const Transfer t = *transfer_;
    transfer_.reset();
    if (!port_.Status(status)) return Failed(wording_.Say(RunPhrase::TransferNotEnded, {HexNumber(s.command[2])}));
    if (status[2] != kStatusDone) return Failed(RefusalText(ChipRefusal(TransferFailure(t, s.command[2]), status[2])));
    // The programmer compares what it was sent with the chip: only a full match ends with its
    // report, which says no more than that the zone differs.
    if (IsCompare(t) && status[1] != kBulkWriteReport)
      return Failed(wording_.Msg(S_VerifyNotPass) + ZoneText(t.zone));
    return {};
  }
  if (phase != kPhaseData) return CannotRun("a transfer step of phase " + std::to_string(phase));
  for (std::uint32_t k = 0; k < s.repeatCount; ++k) {
    // The direction comes from the pipe named by the start command, not from this step's
    // transport.
    if (transfer_->pipe == kBulkOutPipe) {
      if (!(s.flags & offline::kStepSend)) return CannotRun("a transfer step out without data to send");
      std::string why;
      const auto data = Slice(s.zoneNumber, s.sendOffset + std::uint64_t{k} * s.sendLength, s.sendLength, why);
      if (!data) return Failed(why);
      // Kept for the end step, which names this zone when a compare on the programmer's side finds
      // a difference.
      transfer_->zone = s.zoneNumber;
      if (!port_.Push(*data)) return Failed(wording_.Say(RunPhrase::DataNotTaken, {HexNumber(s.command[2])}));
      continue;
    }
    if (!(s.flags & (offline::kStepCompare | offline::kStepBlank)) || s.compareLength == 0)
      return CannotRun("a transfer step in without a compare");
    // Sized before the call, since the length of the buffer is what tells Pull how much to fetch.
    std::vector<std::uint8_t> data(s.compareLength);
    if (!port_.Pull(data)) {
      // The chip's answer, when the programmer ended the transfer with one, says why.
      if (port_.Status(status) && status[2] != kStatusDone)
        return Failed(RefusalText(ChipRefusal(TransferFailure(*transfer_, s.command[2]), status[2])));
      return Failed(wording_.Say(RunPhrase::DataStopped, {HexNumber(s.command[2])}));
    }
    // A blank check's offsets run on across repetitions and data steps through moved, while a
    // compare takes its place from the step's own compareOffset.
    if (StepReport r = Judge(s, k, {}, data, transfer_->moved); r.outcome != StepOutcome::Done) return r;
    // Added only after Judge, which needs the offset of the block's first byte: with blocks of 512
    // bytes, the second is judged from 512.
    transfer_->moved += data.size();
  }
  return {};
}

}  // namespace fb::sim
