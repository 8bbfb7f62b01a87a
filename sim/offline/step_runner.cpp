#include "sim/offline/step_runner.h"

#include <algorithm>

#include "sim/core/bulk_phase.h"
#include "sim/core/hex_text.h"

namespace fb::sim {

namespace {

using offline::OperationStep;

// Byte 0 of a stored frame says what its reply holds; the wire frame starts with its mark.
constexpr std::uint8_t kFrameWrite = 0x00, kFrameId = 0x01, kFrameRead = 0x03, kFrameBlank = 0x06;
constexpr std::size_t kFrameHead = 4;
// The serial-number step: one byte that starts the programmer's own serial-number routine.
constexpr std::uint8_t kSerialStep = 0x02;
// A frame whose reply carries a CRC the firmware compares with the one stored in the step.
constexpr std::uint8_t kFrameCrc = 0x12;
constexpr std::uint8_t kPhaseStart = 1, kPhaseData = 2, kPhaseEnd = 3;

StepReport Failed(std::string detail) { return {StepOutcome::Failed, std::move(detail)}; }
StepReport CannotRun(std::string detail) { return {StepOutcome::CannotRun, std::move(detail)}; }

// The little-endian number of width bytes at at, plus delta.
void AdvanceAddress(std::vector<std::uint8_t>& bytes, std::size_t at, int width, std::uint64_t delta) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint64_t{bytes[at + static_cast<std::size_t>(i)]} << (8 * i);
  v += delta;
  for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::string StepRunner::ZoneText(int zoneNumber) const {
  if (zoneNumber >= 1 && static_cast<std::size_t>(zoneNumber) <= places_.size())
    return places_[static_cast<std::size_t>(zoneNumber - 1)].name + " zone";
  return "zone entry " + std::to_string(zoneNumber);
}

std::string StepRunner::PlaceText(int zoneNumber, std::uint64_t offset) const {
  if (zoneNumber >= 1 && static_cast<std::size_t>(zoneNumber) <= places_.size()) {
    const ZonePlace& place = places_[static_cast<std::size_t>(zoneNumber - 1)];
    if (place.first) return ZoneText(zoneNumber) + ", address " + HexNumber(static_cast<std::uint32_t>(*place.first + offset));
  }
  return ZoneText(zoneNumber) + ", byte " + HexNumber(static_cast<std::uint32_t>(offset));
}

StepReport StepRunner::Refused(std::string failure) const {
  if (std::string gap = port_.NotModelled(); !gap.empty()) return CannotRun(std::move(gap));
  return Failed(std::move(failure));
}

std::optional<std::span<const std::uint8_t>> StepRunner::Slice(int zoneNumber, std::uint64_t offset, std::size_t length,
                                                                std::string& why) const {
  if (zoneNumber < 1 || static_cast<std::size_t>(zoneNumber) > zones_.size()) {
    why = "the step names zone entry " + std::to_string(zoneNumber) + ", which the project does not have";
    return std::nullopt;
  }
  const std::vector<std::uint8_t>& data = zones_[static_cast<std::size_t>(zoneNumber - 1)].data;
  if (offset + length > data.size()) {
    why = "the step takes bytes " + HexNumber(static_cast<std::uint32_t>(offset)) + " to " +
          HexNumber(static_cast<std::uint32_t>(offset + length)) + " of the " + ZoneText(zoneNumber) +
          ", which holds " + std::to_string(data.size());
    return std::nullopt;
  }
  return std::span(data).subspan(static_cast<std::size_t>(offset), length);
}

StepReport StepRunner::Judge(const OperationStep& s, std::uint32_t k, std::span<const std::uint8_t> reply,
                             std::span<const std::uint8_t> data, std::uint64_t blankFrom) {
  if ((s.flags & offline::kStepCheck) && s.checkCount > 0) {
    if (std::size_t{s.checkStart} + s.checkLength > reply.size()) return Failed("the reply is too short for its check");
    const auto got = reply.subspan(s.checkStart, s.checkLength);
    bool matched = false;
    for (std::size_t i = 0; i < s.checkCount && !matched; ++i) {
      const std::size_t at = s.checkPosition + i * s.checkLength;
      if (at + s.checkLength > s.command.size()) break;
      matched = std::equal(got.begin(), got.end(), s.command.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (!matched) {
      std::string shown;
      for (std::uint8_t b : got) shown += (shown.empty() ? "" : " ") + HexNumber(b).substr(2);
      return Failed("the chip answered " + shown + ", which none of the project's patterns matches");
    }
  }
  if (s.flags & offline::kStepCompare) {
    std::string why;
    const std::uint64_t offset = s.compareOffset + std::uint64_t{k} * s.compareLength;
    const auto expected = Slice(s.zoneNumber, offset, s.compareLength, why);
    if (!expected) return Failed(why);
    if (data.size() < expected->size())
      return Failed("the chip gave " + std::to_string(data.size()) + " bytes where " +
                    std::to_string(expected->size()) + " were to be compared");
    const auto diff = std::mismatch(expected->begin(), expected->end(), data.begin());
    if (diff.first != expected->end()) {
      const auto i = static_cast<std::uint32_t>(diff.first - expected->begin());
      return Failed(PlaceText(s.zoneNumber, offset + i) + ": the chip holds " + HexNumber(*diff.second) +
                    ", the project " + HexNumber(*diff.first));
    }
  }
  if (s.flags & offline::kStepBlank) {
    const std::size_t width = offline::BlankValueBytes(s);
    if (s.checkPosition + width > s.command.size()) return CannotRun("a blank step whose blank value lies past its command");
    if (data.size() < s.compareLength)
      return Failed("the chip gave " + std::to_string(data.size()) + " bytes where " +
                    std::to_string(s.compareLength) + " were to be blank");
    const std::uint8_t blank[2] = {s.command[s.checkPosition], width == 2 ? s.command[s.checkPosition + 1u] : std::uint8_t{0}};
    for (std::size_t i = 0; i + width <= s.compareLength; i += width) {
      if (data[i] == blank[0] && (width == 1 || data[i + 1] == blank[1])) continue;
      return Failed("not blank: " + PlaceText(s.zoneNumber, blankFrom + i) + " holds " + HexNumber(data[i]) +
                    " where the blank value is " + HexNumber(blank[0]));
    }
  }
  return {};
}

StepReport StepRunner::Run(const OperationStep& s) {
  if (s.transport == offline::kTransportFrame) return RunFrame(s);
  if (s.commandLength < 8 || s.commandLength > kPacketSize || s.command[1] != kCommandMark)
    return CannotRun("a new-protocol step whose command is not a command packet");
  if (s.transport == offline::kTransportNone) return RunSingle(s);
  if (s.transport == offline::kTransportIn || s.transport == offline::kTransportOut) return RunPhase(s);
  return CannotRun("a step of transport " + HexNumber(s.transport));
}

StepReport StepRunner::RunFrame(const OperationStep& s) {
  const std::uint8_t* c = s.command.data();
  const std::size_t n = s.commandLength;
  if (n == 1 && c[0] == kSerialStep) return CannotRun("the serial-number step (the programmer's own routine)");
  if (n < kFrameHead) return CannotRun("a frame step of " + std::to_string(n) + " command bytes");
  if (c[0] == kFrameCrc) return CannotRun("a CRC verify (a frame step of type " + HexNumber(c[0]) + ")");
  if (c[0] != kFrameWrite && c[0] != kFrameId && c[0] != kFrameRead && c[0] != kFrameBlank)
    return CannotRun("a frame step of type " + HexNumber(c[0]));
  const std::size_t length = static_cast<std::size_t>(c[2] | c[3] << 8);  // payload and check byte
  if (length == 0) return CannotRun("a frame step without its check byte");
  const bool send = s.flags & offline::kStepSend;
  if (send && s.sendPosition > n) return CannotRun("a frame step whose data goes past its command");
  // The address advances per repetition; its width follows from the frame's layout.
  int width = 0;
  if ((s.flags & offline::kStepRepeat) && s.addressAdvance != 0) {
    const std::size_t fixed = c[0] == kFrameWrite ? 1 + (send ? s.sendLength : 0) : 3;
    width = length > fixed ? static_cast<int>(length - fixed) : 0;
    if ((width != 2 && width != 3) || s.advanceKind + static_cast<std::size_t>(width) > n)
      return CannotRun("a frame step whose address field cannot be found");
  }
  // A blank check's rest step goes on from its block step.
  const bool blank = s.flags & offline::kStepBlank;
  std::uint64_t blankFrom = s.compareOffset;
  if (blank && !(s.flags & offline::kStepRepeat) && blankEnd_ && blankEnd_->zone == s.zoneNumber)
    blankFrom = blankEnd_->offset;
  std::vector<std::uint8_t> frame, reply;
  for (std::uint32_t k = 0; k < s.repeatCount; ++k) {
    std::vector<std::uint8_t> body(c, c + n);
    if (send) {
      std::string why;
      const auto data = Slice(s.zoneNumber, s.sendOffset + std::uint64_t{k} * s.sendLength, s.sendLength, why);
      if (!data) return Failed(why);
      body.insert(body.begin() + s.sendPosition, data->begin(), data->end());
    }
    if (width) AdvanceAddress(body, s.advanceKind, width, std::uint64_t{k} * s.addressAdvance);
    if (body.size() < kFrameHead + length - 1) return CannotRun("a frame step shorter than its frame");
    frame.assign({kFrameMark, c[1], c[2], c[3]});
    frame.insert(frame.end(), body.begin() + kFrameHead, body.begin() + static_cast<std::ptrdiff_t>(kFrameHead + length - 1));
    frame.push_back(FrameCheck(frame));
    if (!port_.Frame(frame, reply)) return Failed("no reply to frame " + HexNumber(c[1]));
    if (reply.size() < kFrameHead + 1) return Failed("a reply too short to be a frame");
    if (reply[1] != kStatusDone) return Refused("the chip answered " + HexNumber(reply[1]) + " to frame " + HexNumber(c[1]));
    const std::size_t announced = static_cast<std::size_t>(reply[2] | reply[3] << 8);
    const std::size_t held = std::min(announced > 0 ? announced - 1 : 0, reply.size() - kFrameHead - 1);
    const std::span<const std::uint8_t> whole(reply);
    if (StepReport r = Judge(s, k, whole, whole.subspan(kFrameHead, held), blankFrom + std::uint64_t{k} * s.compareLength);
        r.outcome != StepOutcome::Done)
      return r;
  }
  if (blank) blankEnd_ = BlankEnd{s.zoneNumber, blankFrom + std::uint64_t{s.repeatCount} * s.compareLength};
  return {};
}

StepReport StepRunner::RunSingle(const OperationStep& s) {
  Packet packet{}, status{};
  std::copy_n(s.command.begin(), s.commandLength, packet.begin());
  if (!port_.Command(packet, status)) return Failed("no status to command " + HexNumber(s.command[2]));
  if (status[2] != kStatusDone)
    return Refused("the chip answered " + HexNumber(status[2]) + " to command " + HexNumber(s.command[2]));
  return Judge(s, 0, status, {}, 0);
}

StepReport StepRunner::RunPhase(const OperationStep& s) {
  const std::uint8_t phase = s.command[3];
  Packet packet{}, status{};
  if (phase == kPhaseStart) {
    std::copy_n(s.command.begin(), s.commandLength, packet.begin());
    transfer_.reset();
    if (!port_.Command(packet, status)) return Failed("no status to command " + HexNumber(s.command[2]));
    if (status[2] != kStatusDone)
      return Refused("the chip answered " + HexNumber(status[2]) + " to the transfer of command " + HexNumber(s.command[2]));
    transfer_ = Transfer{s.command[0], s.command[4]};
    return {};
  }
  if (!transfer_) return CannotRun("a transfer step without the step that starts the transfer");
  if (phase == kPhaseEnd) {
    const Transfer t = *transfer_;
    transfer_.reset();
    if (!port_.Status(status)) return Failed("the transfer of command " + HexNumber(s.command[2]) + " did not end");
    if (status[2] != kStatusDone)
      return Failed("the chip answered " + HexNumber(status[2]) + " at the end of the transfer of command " +
                    HexNumber(s.command[2]));
    // The programmer compares what it was sent with the chip: only a full match ends with its report.
    if (t.type == kFrameRead && t.pipe == kBulkOutPipe && status[1] != kBulkWriteReport)
      return Failed("the programmer's compare of command " + HexNumber(s.command[2]) + " found a difference");
    return {};
  }
  if (phase != kPhaseData) return CannotRun("a transfer step of phase " + std::to_string(phase));
  for (std::uint32_t k = 0; k < s.repeatCount; ++k) {
    if (transfer_->pipe == kBulkOutPipe) {
      if (!(s.flags & offline::kStepSend)) return CannotRun("a transfer step out without data to send");
      std::string why;
      const auto data = Slice(s.zoneNumber, s.sendOffset + std::uint64_t{k} * s.sendLength, s.sendLength, why);
      if (!data) return Failed(why);
      if (!port_.Push(*data)) return Failed("the programmer did not take the data of command " + HexNumber(s.command[2]));
      continue;
    }
    if (!(s.flags & (offline::kStepCompare | offline::kStepBlank)) || s.compareLength == 0)
      return CannotRun("a transfer step in without a compare");
    std::vector<std::uint8_t> data(s.compareLength);
    if (!port_.Pull(data)) {
      const bool told = port_.Status(status);
      return Failed("the chip stopped giving the data of command " + HexNumber(s.command[2]) +
                    (told ? " (it answered " + HexNumber(status[2]) + ")" : std::string()));
    }
    if (StepReport r = Judge(s, k, {}, data, transfer_->moved); r.outcome != StepOutcome::Done) return r;
    transfer_->moved += data.size();
  }
  return {};
}

}  // namespace fb::sim
