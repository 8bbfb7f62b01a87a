// Old-protocol frames: the read and write block frames and the single chip operations.

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "fusebay/link/old_protocol.h"
#include "fusebay/link/frame_builder.h"
#include "fusebay/link/option_text.h"
#include "protocol/chip_refusal.h"

namespace fb {

namespace {

constexpr std::string_view kMultipleOf = "MultipleOf";
// Room for a frame reply beyond the data asked for.
constexpr std::size_t kReplySlack = 2048;
constexpr std::uint8_t kChipParamsFrame = 0x3E;

// Reads the status in byte 1, so the span must hold at least two bytes; the first byte is the
// frame mark.
bool Done(std::span<const std::uint8_t> reply) { return reply[1] == link::kStatusDone; }

}  // namespace

// Shared path of the operations that need only a status back. A transport failure becomes
// Communication, while a reply with any status but done goes through ChipRefusal, which gets
// failCode as the operation's own error and the status byte.
ErrorCode COldProtocol::SimpleFrame(int opcode, std::span<const std::uint8_t> payload,
                                  bool zeroCheck, int timeoutMs, ErrorCode failCode,
                                  std::span<std::uint8_t> reply) {
  std::array<std::uint8_t, kReplySlack> own{};
  // Callers with no use for the reply pass an empty span. The status check still needs two bytes,
  // so the local buffer stands in and the caller's span stays untouched.
  if (reply.size() < 2) reply = own;
  auto frame = link::BuildFrame(opcode, payload, zeroCheck);
  if (frame.empty()) return ec::BadRequest;
  if (transport_.ExchangeFrame(frame, reply, timeoutMs)) return ec::Communication;
  return Done(reply) ? ec::Ok : ChipRefusal(failCode, reply[1]);
}

// Reads one block into the start of reply, which must have room for length bytes. Only after Ok
// does reply hold chip data: a refusal copies the raw reply frame there, and a communication error
// or short reply leaves it unchanged.
ErrorCode COldProtocol::ReadBlock(int address, int length, std::uint8_t selector,
                                std::span<std::uint8_t> reply) {
  const CBasicInfo& chip = state_.Chip();
  int opcode = 0, timeout = 0;
  bool words = false;
  if (selector < kZoneCount) {
    const tgRangeType& slot = state_.ZoneRange(selector);
    opcode = slot.ReadOpcode;
    timeout = slot.ReadTimeout;
    words = slot.WordCount;
  } else if (selector == 4 || selector == 5) {
    // These two selectors are no zones, so opcode and timeout come from the chip's own tables, and
    // zone 0 decides whether the count is in words.
    int index = selector == 4 ? kOpExtraA : kOpExtraB;
    opcode = chip.Opcode[index];
    timeout = chip.Timeout[index];
    words = state_.ZoneRange(0).WordCount;
  } else {
    return ec::BadRequest;
  }
  if (length <= 0 || length > link::kMaxBlockData || reply.size() < static_cast<std::size_t>(length))
    return ec::BadRequest;
  std::vector<std::uint8_t> payload;
  if (!link::AppendAddress(payload, static_cast<std::uint32_t>(address), state_.AddressWidth()))
    return ec::BadRequest;
  // Only the count in the frame changes to words; length stays in bytes for the buffer and the
  // checks below. For 256 bytes of a word zone the count is 128, sent low byte first as 0x80,
  // 0x00.
  int count = words ? length / 2 : length;
  payload.push_back(static_cast<std::uint8_t>(count));
  payload.push_back(static_cast<std::uint8_t>(count >> 8));
  auto frame = link::BuildFrame(opcode, payload, false);

  // replyScratch_ is shared with WriteBlock, so the lock has to cover the exchange and also the
  // status check and copy that follow it. Releasing it earlier would let another exchange
  // overwrite the reply.
  auto lock = transport_.LockLink();
  replyScratch_.resize(static_cast<std::size_t>(length) + kReplySlack);
  std::size_t got = 0;
  if (transport_.ExchangeFrame(frame, replyScratch_, timeout, &got)) return ec::Communication;
  if (!Done(replyScratch_)) {
    // The caller may look at the refusal (the SRAM test takes the failing address from it).
    std::copy_n(replyScratch_.begin(), std::min(reply.size(), replyScratch_.size()), reply.begin());
    return ChipRefusal(ec::Read, replyScratch_[1]);
  }
  // Fewer bytes than asked for is a failed read, not a partial one.
  if (got < link::kFrameHeader + static_cast<std::size_t>(length)) return ec::Read;
  std::copy_n(replyScratch_.begin() + link::kFrameHeader, length, reply.begin());
  return ec::Ok;
}

// Sends one block to a zone. The source supplies exactly length bytes; any padding is made here,
// so the caller need not round its buffer up.
ErrorCode COldProtocol::WriteBlock(int address, int length, std::uint8_t zone,
                                 const std::uint8_t* source) {
  if (zone >= kZoneCount || length <= 0 || !source) return ec::BadRequest;
  const tgRangeType& slot = state_.ZoneRange(zone);
  std::size_t padded = static_cast<std::size_t>(length);
  const std::string& option = slot.Option;
  // The size test leaves a bare word without a number as an ordinary option, with no padding. The
  // unit is hexadecimal: "MultipleOf10" rounds to 16 bytes.
  if (option.size() > kMultipleOf.size() && option.compare(0, kMultipleOf.size(), kMultipleOf) == 0) {
    auto unit = ParseHexNumber(std::string_view(option).substr(kMultipleOf.size()));
    if (!unit) return ec::BadRequest;
    // Rounds up to the next full unit: 10 bytes with unit 4 become (10 / 4 + 1) * 4 = 12, so two
    // 0xFF bytes follow the data. A unit of 0 skips the division and leaves the length as it is.
    if (*unit > 0 && padded % *unit) padded = (padded / *unit + 1) * *unit;
  }
  std::vector<std::uint8_t> payload;
  if (!link::AppendAddress(payload, static_cast<std::uint32_t>(address), state_.AddressWidth()))
    return ec::BadRequest;
  payload.insert(payload.end(), source, source + length);
  payload.resize(payload.size() + (padded - static_cast<std::size_t>(length)), 0xFF);
  auto frame = link::BuildFrame(slot.ProgramOpcode, payload, false);
  if (frame.empty()) return ec::BadRequest;

  auto lock = transport_.LockLink();
  replyScratch_.resize(kReplySlack);
  if (transport_.ExchangeFrame(frame, replyScratch_, slot.ProgramTimeout)) return ec::Communication;
  return Done(replyScratch_) ? ec::Ok : ChipRefusal(ec::Program, replyScratch_[1]);
}

// --- single operations ---

ErrorCode COldProtocol::SimpleCommand(int opcode, int timeoutMs, std::span<std::uint8_t> reply) {
  return SimpleFrame(opcode, {}, false, timeoutMs, ec::NotAcknowledged, reply);
}

// Sends the frame without asking whether the power step may be skipped; PowerOn makes that test
// first. When PowerOnData fails, its error is returned before anything is sent.
ErrorCode COldProtocol::PowerOnNow(const std::uint8_t* data, int length) {
  std::vector<std::uint8_t> payload;
  if (ErrorCode r = rules_.PowerOnData(data, length, true, payload)) return r;
  auto frame = link::BuildFrame(state_.PowerOnOpcode(), payload, true);
  if (frame.empty()) return ec::BadRequest;
  std::array<std::uint8_t, kReplySlack> reply{};
  if (transport_.ExchangeFrame(frame, reply, state_.PowerOnTimeout())) return ec::Communication;
  return Done(reply) ? ec::Ok : ChipRefusal(ec::PowerOn, reply[1]);
}

ErrorCode COldProtocol::PowerOn(bool force, const std::uint8_t* data, int length) {
  if (SkipsPowerStep(app_.options->ChipOptions, force)) return ec::Ok;
  return PowerOnNow(data, length);
}

ErrorCode COldProtocol::PowerOffNow() {
  return SimpleFrame(state_.PowerOffOpcode(), {}, true, state_.PowerOffTimeout(), ec::PowerOff, {});
}

// When the step is skipped the result is Ok although no frame went out, so Ok here does not prove
// that the programmer answered.
ErrorCode COldProtocol::PowerOff(bool force) {
  if (SkipsPowerStep(app_.options->ChipOptions, force)) return ec::Ok;
  return PowerOffNow();
}

ErrorCode COldProtocol::Erase() {
  const CBasicInfo& chip = state_.Chip();
  // The first entry is the number of parameter bytes after it: with 2 there, entries 1 and 2 form
  // the payload and the count itself is not sent.
  auto params = std::span(chip.EraseParam).subspan(1, chip.EraseParam[0]);
  return SimpleFrame(chip.Opcode[kOpErase], params, false, chip.Timeout[kOpErase], ec::Erase, {});
}

// idText is filled before the match, so after a mismatch it still shows the bytes that were read.
// A failed exchange or a refusal returns earlier and leaves it alone.
ErrorCode COldProtocol::ReadId(std::string* idText) {
  const CBasicInfo& chip = state_.Chip();
  auto frame = link::BuildFrame(chip.Opcode[kOpReadId], {}, false);
  std::array<std::uint8_t, kReplySlack> reply{};
  std::size_t got = 0;
  if (transport_.ExchangeFrame(frame, reply, chip.Timeout[kOpReadId], &got)) return ec::Communication;
  if (!Done(reply)) return ChipRefusal(ec::ChipId, reply[1]);
  // The reply's own length field is the programmer's word: only bytes that arrived count.
  std::size_t claimed = static_cast<std::size_t>(reply[2] | reply[3] << 8);
  // Both sizes leave out the check byte, and the tests keep the unsigned subtractions from
  // wrapping on a short reply. Eight bytes received with a length field of 4 give 8 - 4 - 1 = 3
  // and 4 - 1 = 3, so three id bytes count.
  std::size_t arrived = got > link::kFrameHeader + 1 ? got - link::kFrameHeader - 1 : 0;
  std::size_t n = std::min({claimed > 0 ? claimed - 1 : 0, arrived, std::size_t{kMaxIdBytes}});
  const std::uint8_t* id = reply.data() + link::kFrameHeader;
  if (idText) {
    idText->clear();
    char hex[4];
    for (std::size_t i = 0; i < n; ++i) {
      // Two digits, a blank and the terminator fill hex exactly; bytes 0x1E, 0x95 give "1E 95 "
      // with the closing blank kept.
      std::snprintf(hex, sizeof hex, "%02X ", id[i]);
      *idText += hex;
    }
  }
  return rules_.MatchId(id, static_cast<int>(n)) ? ec::Ok : ec::ChipId;
}

// Uses the power-on opcode and timeout, but with an empty payload and zeroCheck off, where
// PowerOnNow passes it on.
ErrorCode COldProtocol::StatusBlock(std::span<std::uint8_t> reply) {
  return SimpleFrame(state_.PowerOnOpcode(), {}, false, state_.PowerOnTimeout(), ec::StatusBlock, reply);
}

ErrorCode COldProtocol::Protect() {
  const CBasicInfo& chip = state_.Chip();
  return SimpleFrame(chip.Opcode[kOpProtect], {}, false, chip.Timeout[kOpProtect], ec::Protect, {});
}

ErrorCode COldProtocol::Unprotect() {
  const CBasicInfo& chip = state_.Chip();
  return SimpleFrame(chip.Opcode[kOpUnprotect], {}, false, chip.Timeout[kOpUnprotect],
                     ec::Unprotect, {});
}

// Sends a frame the caller has already assembled and writes the check byte into that same buffer,
// so the span must be writable and have room for it.
ErrorCode COldProtocol::SendFrame(std::span<std::uint8_t> frame, std::span<std::uint8_t> reply,
                                int timeoutMs) {
  if (frame.size() < link::kFrameHeader) return ec::BadRequest;
  std::size_t length = static_cast<std::size_t>(frame[2] | frame[3] << 8);
  // Length 0 would put the check byte over the length field itself.
  if (length == 0 || length > kMaxFrameLength || frame.size() < length + link::kFrameHeader)
    return ec::BadRequest;
  // The length field counts the check byte, which is therefore the last byte. With length 3 the
  // frame has 7 bytes, and the check goes to index 6 and covers the first six.
  frame[length + 3] = link::FrameCheck(frame.first(length + 3));
  std::array<std::uint8_t, kReplySlack> own{};
  if (reply.size() < 2) reply = own;
  if (transport_.ExchangeFrame(frame.first(length + link::kFrameHeader), reply, timeoutMs))
    return ec::Communication;
  return Done(reply) ? ec::Ok : ec::FrameRefused;
}

ErrorCode COldProtocol::SendChipParameters(std::span<const std::uint8_t> block) {
  const std::size_t n = block.size();
  // Built by hand rather than by BuildFrame: the block follows the header exactly as given, the
  // length field is its size alone, and no check byte is added.
  std::vector<std::uint8_t> frame{link::kFrameMark, kChipParamsFrame, static_cast<std::uint8_t>(n),
                                  static_cast<std::uint8_t>(n >> 8)};
  frame.insert(frame.end(), block.begin(), block.end());
  std::array<std::uint8_t, kReplySlack> reply{};
  auto lock = transport_.LockLink();
  if (transport_.ExchangeFrame(frame, reply, kChipParamsTimeoutMs)) return ec::Communication;
  return Done(reply) ? ec::Ok : ec::FrameRefused;
}

ErrorCode COldProtocol::ReadAtAddress(int address, int count, std::span<std::uint8_t> reply) {
  // The frame carries the count in one byte.
  if (count < 1 || count > 0xFF) return ec::BadRequest;
  // The read opcode and timeout are always those of zone 3, whatever the address.
  const tgRangeType& slot = state_.ZoneRange(3);
  std::vector<std::uint8_t> payload;
  if (!link::AppendAddress(payload, static_cast<std::uint32_t>(address), state_.AddressWidth())) return ec::BadRequest;
  payload.insert(payload.end(), {0x01, 0x00, static_cast<std::uint8_t>(count)});
  auto frame = link::BuildFrame(slot.ReadOpcode, payload, false);
  std::array<std::uint8_t, kReplySlack> answer{};
  std::size_t got = 0;
  if (transport_.ExchangeFrame(frame, answer, slot.ReadTimeout, &got)) return ec::Communication;
  if (!Done(answer)) return ec::Read;
  // The bytes asked for must all have come; the reply's length field counts its check byte too.
  const std::size_t claimed = static_cast<std::size_t>(answer[2] | answer[3] << 8);
  const std::size_t arrived = got > link::kFrameHeader ? got - link::kFrameHeader : 0;
  const std::size_t n = std::min({claimed, arrived, answer.size() - link::kFrameHeader});
  if (n < static_cast<std::size_t>(count)) return ec::Read;
  // A reply span smaller than the data gets only what fits, and the result is still Ok.
  std::copy_n(answer.begin() + link::kFrameHeader, std::min(n, reply.size()), reply.begin());
  return ec::Ok;
}

}  // namespace fb
