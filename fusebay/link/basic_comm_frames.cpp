// Old-protocol frames: the read and write block frames and the single chip operations.

#include <algorithm>
#include <cstdio>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/frame_builder.h"
#include "fusebay/link/option_text.h"

namespace fb {

namespace {

// Turns chip operations into opcode frames, sends them through ExchangeFrame and judges the
// outcome by the status in reply byte 1. Operations that need only a yes or no go through
// SimpleFrame, while block access, power-on and the ID read handle their replies themselves. A
// lost link comes back as Communication and a refusal as the operation's own code. ReadBlock and
// WriteBlock share replyScratch_, so both take the link lock before they touch it.
constexpr std::string_view kMultipleOf = "MultipleOf";
// Room for a frame reply beyond the data asked for.
constexpr std::size_t kReplySlack = 2048;
constexpr std::uint8_t kReplyIdMismatch = 0xC1;
constexpr std::uint8_t kReplyProtected = 0xC2;

bool Done(std::span<const std::uint8_t> reply) { return reply[1] == link::kStatusDone; }

}  // namespace

// Only a communication failure is returned as an error. Any other transfer result comes back as
// Ok, so the caller has to check the status byte in the reply. The received count is set in either
// case.
ErrorCode CBasicComm::ExchangeFrame(std::span<const std::uint8_t> frame,
                                    std::span<std::uint8_t> reply, int timeoutMs,
                                    std::size_t* received) {
  // A reply that does not arrive must not be judged by what an earlier one left here.
  std::fill(reply.begin(), reply.end(), 0);
  std::size_t got = 0;
  ErrorCode r = TransferFrame(DeviceIndex, frame, reply, static_cast<int>(frame.size()), timeoutMs,
                              &got);
  if (received) *received = got;
  return r == ec::Communication ? ec::Communication : ec::Ok;
}

// Callers with no interest in the reply pass an empty span. One shorter than two bytes cannot hold
// the status at index 1, so a local buffer takes its place and the reply is dropped on return. A
// refusal is reported as failCode.
ErrorCode CBasicComm::SimpleFrame(int opcode, std::span<const std::uint8_t> payload,
                                  bool zeroCheck, int timeoutMs, ErrorCode failCode,
                                  std::span<std::uint8_t> reply) {
  std::array<std::uint8_t, kReplySlack> own{};
  if (reply.size() < 2) reply = own;
  auto frame = link::BuildFrame(opcode, payload, zeroCheck);
  if (frame.empty()) return ec::BadRequest;
  if (ExchangeFrame(frame, reply, timeoutMs)) return ec::Communication;
  return Done(reply) ? ec::Ok : failCode;
}

// The length is in bytes, whatever the chip counts in. Selectors below kZoneCount take opcode,
// timeout and word setting from that zone's slot; 4 and 5 use the chip's two extra opcodes with
// the word setting of zone 0.
ErrorCode CBasicComm::ReadBlock(int address, int length, std::uint8_t selector,
                                std::span<std::uint8_t> reply) {
  const CBasicInfo& chip = Chip();
  int opcode = 0, timeout = 0;
  bool words = false;
  if (selector < kZoneCount) {
    const tgRangeType& slot = ZoneRange[selector];
    opcode = slot.ReadOpcode;
    timeout = slot.ReadTimeout;
    words = slot.WordCount;
  } else if (selector == 4 || selector == 5) {
    int index = selector == 4 ? kOpExtraA : kOpExtraB;
    opcode = chip.Opcode[index];
    timeout = chip.Timeout[index];
    words = ZoneRange[0].WordCount;
  } else {
    return ec::BadRequest;
  }
  if (length <= 0 || length > link::kMaxBlockData || reply.size() < static_cast<std::size_t>(length))
    return ec::BadRequest;
  std::vector<std::uint8_t> payload;
  if (!link::AppendAddress(payload, static_cast<std::uint32_t>(address), AddressWidth))
    return ec::BadRequest;
  // The frame carries the count in the chip's units: 256 bytes from a word-organised zone go out
  // as 128, low byte first, 80 00.
  int count = words ? length / 2 : length;
  payload.push_back(static_cast<std::uint8_t>(count));
  payload.push_back(static_cast<std::uint8_t>(count >> 8));
  auto frame = link::BuildFrame(opcode, payload, false);

  // The scratch buffer is shared, so the lock must cover the resize, the exchange and the copying
  // out.
  auto lock = LockLink();
  replyScratch_.resize(static_cast<std::size_t>(length) + kReplySlack);
  std::size_t got = 0;
  if (ExchangeFrame(frame, replyScratch_, timeout, &got)) return ec::Communication;
  if (!Done(replyScratch_)) {
    // The caller may look at the refusal (the SRAM test takes the failing address from it).
    std::copy_n(replyScratch_.begin(), std::min(reply.size(), replyScratch_.size()), reply.begin());
    return ec::Read;
  }
  // Fewer bytes than asked for is a failed read, not a partial one.
  if (got < link::kFrameHeader + static_cast<std::size_t>(length)) return ec::Read;
  std::copy_n(replyScratch_.begin() + link::kFrameHeader, length, reply.begin());
  return ec::Ok;
}

// The source must hold length bytes; padding is added to the frame here and is not read from the
// source.
ErrorCode CBasicComm::WriteBlock(int address, int length, std::uint8_t zone,
                                 const std::uint8_t* source) {
  if (zone >= kZoneCount || length <= 0 || !source) return ec::BadRequest;
  const tgRangeType& slot = ZoneRange[zone];
  std::size_t padded = static_cast<std::size_t>(length);
  const std::string& option = slot.Option;
  // The option may demand block sizes in multiples of a unit. With a unit of 16, a length of 20
  // grows to 32 and one of 32 stays. A unit of 0 changes nothing, and a number that cannot be
  // parsed refuses the write.
  if (option.size() > kMultipleOf.size() && option.compare(0, kMultipleOf.size(), kMultipleOf) == 0) {
    auto unit = ParseHexNumber(std::string_view(option).substr(kMultipleOf.size()));
    if (!unit) return ec::BadRequest;
    if (*unit > 0 && padded % *unit) padded = (padded / *unit + 1) * *unit;
  }
  std::vector<std::uint8_t> payload;
  if (!link::AppendAddress(payload, static_cast<std::uint32_t>(address), AddressWidth))
    return ec::BadRequest;
  payload.insert(payload.end(), source, source + length);
  // The payload already holds the address, so it grows by the difference only: 12 bytes of 0xFF
  // when 20 are padded to 32.
  payload.resize(payload.size() + (padded - static_cast<std::size_t>(length)), 0xFF);
  auto frame = link::BuildFrame(slot.ProgramOpcode, payload, false);
  if (frame.empty()) return ec::BadRequest;

  auto lock = LockLink();
  replyScratch_.resize(kReplySlack);
  if (ExchangeFrame(frame, replyScratch_, slot.ProgramTimeout)) return ec::Communication;
  return Done(replyScratch_) ? ec::Ok : ec::Program;
}

// --- single operations ---

ErrorCode CBasicComm::SimpleCommandFrame(int opcode, int timeoutMs, std::span<std::uint8_t> reply) {
  return SimpleFrame(opcode, {}, false, timeoutMs, ec::NotAcknowledged, reply);
}

// Tries the configured zone range first, then the Motorola range if the caller allows it. When
// neither applies the data stays empty and the result is still Ok; BadRequest means that a range
// was chosen but could not be fetched.
ErrorCode CBasicComm::PowerOnDataFromBuffer(std::vector<std::uint8_t>& data, bool motorolaRange) {
  data.clear();
  const CBasicInfo& chip = Chip();
  const PowerOnParameterGroup& p = app_.state->PowerOnParameter;
  // Offsets arrive in 64 bits, so a range that begins below its zone shows up as negative and is
  // refused before the narrowing casts.
  auto fetch = [&](int zone, std::int64_t offset, std::int64_t n) {
    if (offset < 0 || n <= 0 || n > link::kMaxBlockData || !app_.zones) return false;
    data.resize(static_cast<std::size_t>(n));
    return app_.zones->GetData(zone, static_cast<std::uint32_t>(offset),
                               static_cast<std::uint32_t>(n), data.data());
  };
  if (p.PowerOnZone >= 0 && p.PowerOnZone < kZoneCount) {
    const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(p.PowerOnZone)];
    std::int64_t offset = std::int64_t{p.PowerOnBegin} - zone.Begin;
    std::int64_t n = std::int64_t{p.PowerOnEnd} - p.PowerOnBegin + 1;
    if (offset >= 0 && n > 0) {
      // The range of a word zone counts words: 0x100 to 0x107 is 8 words and so 16 bytes. After
      // the fetch the two bytes of each word change places, 34 12 becoming 12 34.
      if (zone.WordMode) n *= 2;
      if (!fetch(p.PowerOnZone, offset, n)) return ec::BadRequest;
      if (zone.WordMode)
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
      return ec::Ok;
    }
  }
  if (motorolaRange && chip.Rules.MotorolaMcu()) {
    std::int64_t n = std::int64_t{p.PowerOnHigh} - p.PowerOnLow + 1;
    // The end address is included, so 0xFFF6 to 0xFFFD gives 8 bytes. For exactly that range the
    // highest present zone from 2 downwards is used, with zone 0 as the last resort; other ranges
    // read zone 2.
    if (n > 0 && n < 64) {
      int zone = 2;
      if (p.PowerOnLow == 0xFFF6 && p.PowerOnHigh == 0xFFFD)
        for (zone = 2; zone > 0 && !chip.Zone[static_cast<std::size_t>(zone)].Present; --zone) {
        }
      std::int64_t offset = std::int64_t{p.PowerOnLow} - chip.Zone[static_cast<std::size_t>(zone)].Begin;
      if (!fetch(zone, offset, n)) return ec::BadRequest;
    }
  }
  return ec::Ok;
}

// Data passed in goes out unchanged. Without it the payload comes from PowerOnDataFromBuffer, and
// an error there ends the call before anything is sent.
ErrorCode CBasicComm::PowerOnFrame(const std::uint8_t* data, int length) {
  std::vector<std::uint8_t> payload;
  if (data && length > 0)
    payload.assign(data, data + length);
  else if (ErrorCode r = PowerOnDataFromBuffer(payload))
    return r;
  auto frame = link::BuildFrame(PowerOnOpcode, payload, true);
  if (frame.empty()) return ec::BadRequest;
  std::array<std::uint8_t, kReplySlack> reply{};
  if (ExchangeFrame(frame, reply, PowerOnTimeout)) return ec::Communication;
  // Power-on can be refused for a wrong chip ID or a protected chip, and the caller gets a code of
  // its own for each.
  switch (reply[1]) {
    case link::kStatusDone: return ec::Ok;
    case kReplyIdMismatch: return ec::ChipId;
    case kReplyProtected: return ec::ChipProtected;
    default: return ec::PowerOn;
  }
}

// Force overrides PowerOnlyOneTime but not NoPowerOnInProcedure. A skipped power-on also returns
// Ok, so Ok does not prove that a frame was sent.
ErrorCode CBasicComm::PowerOnOld(bool force, const std::uint8_t* data, int length) {
  const ChipOptionsGroup& o = app_.state->ChipOptions;
  if ((!force && o.PowerOnlyOneTime) || o.NoPowerOnInProcedure) return ec::Ok;
  return PowerOnFrame(data, length);
}

ErrorCode CBasicComm::PowerOffFrame() {
  return SimpleFrame(PowerOffOpcode, {}, true, PowerOffTimeout, ec::PowerOff, {});
}

// Skips under the same conditions as PowerOnOld, so a pair of calls with the same force value is
// either sent or skipped together while the options stand.
ErrorCode CBasicComm::PowerOffOld(bool force) {
  const ChipOptionsGroup& o = app_.state->ChipOptions;
  if ((!force && o.PowerOnlyOneTime) || o.NoPowerOnInProcedure) return ec::Ok;
  return PowerOffFrame();
}

ErrorCode CBasicComm::EraseFrame() {
  const CBasicInfo& chip = Chip();
  // Element 0 holds the number of parameters that follow it: a 3 there sends elements 1 to 3. The
  // count must stay within the array.
  auto params = std::span(chip.EraseParam).subspan(1, chip.EraseParam[0]);
  return SimpleFrame(chip.Opcode[kOpErase], params, false, chip.Timeout[kOpErase], ec::Erase, {});
}

// The text is filled in before the ID is matched, so a caller can show the ID that was read even
// when the result is ChipId.
ErrorCode CBasicComm::ReadIdFrame(std::string* idText) {
  const CBasicInfo& chip = Chip();
  auto frame = link::BuildFrame(chip.Opcode[kOpReadId], {}, false);
  std::array<std::uint8_t, kReplySlack> reply{};
  std::size_t got = 0;
  if (ExchangeFrame(frame, reply, chip.Timeout[kOpReadId], &got)) return ec::Communication;
  if (!Done(reply)) return ec::ChipId;
  // The reply's own length field is the programmer's word: only bytes that arrived count.
  std::size_t claimed = static_cast<std::size_t>(reply[2] | reply[3] << 8);
  std::size_t arrived = got > link::kFrameHeader + 1 ? got - link::kFrameHeader - 1 : 0;
  // The length field counts one byte more than the ID, so a claim of 4 means 3 ID bytes. The zero
  // checks keep the unsigned subtractions from wrapping, and kMaxIdBytes caps the result.
  std::size_t n = std::min({claimed > 0 ? claimed - 1 : 0, arrived, std::size_t{kMaxIdBytes}});
  const std::uint8_t* id = reply.data() + link::kFrameHeader;
  if (idText) {
    idText->clear();
    char hex[4];
    for (std::size_t i = 0; i < n; ++i) {
      // Two digits, a space and the terminating zero fill the four characters exactly; the
      // finished text therefore ends in a space.
      std::snprintf(hex, sizeof hex, "%02X ", id[i]);
      *idText += hex;
    }
  }
  return MatchId(id, static_cast<int>(n)) ? ec::Ok : ec::ChipId;
}

// Sends the power-on opcode without payload and reports failure as StatusBlock. The block itself
// is left in the caller's reply, which needs room for it.
ErrorCode CBasicComm::StatusBlockFrame(std::span<std::uint8_t> reply) {
  return SimpleFrame(PowerOnOpcode, {}, false, PowerOnTimeout, ec::StatusBlock, reply);
}

ErrorCode CBasicComm::ProtectFrame() {
  const CBasicInfo& chip = Chip();
  return SimpleFrame(chip.Opcode[kOpProtect], {}, false, chip.Timeout[kOpProtect], ec::Protect, {});
}

ErrorCode CBasicComm::UnprotectFrame() {
  const CBasicInfo& chip = Chip();
  return SimpleFrame(chip.Opcode[kOpUnprotect], {}, false, chip.Timeout[kOpUnprotect],
                     ec::Unprotect, {});
}

// Takes a frame the caller has already laid out and writes the check byte into it, so the caller's
// buffer changes.
ErrorCode CBasicComm::SendFrame(std::span<std::uint8_t> frame, std::span<std::uint8_t> reply,
                                int timeoutMs) {
  if (frame.size() < link::kFrameHeader) return ec::BadRequest;
  std::size_t length = static_cast<std::size_t>(frame[2] | frame[3] << 8);
  // Length 0 would put the check byte over the length field itself.
  if (length == 0 || length > kMaxFrameLength || frame.size() < length + link::kFrameHeader)
    return ec::BadRequest;
  // The check covers everything before it: with a length field of 5 it is computed over bytes 0 to
  // 7 and stored in byte 8. It has to come after any other change to the frame.
  frame[length + 3] = link::FrameCheck(frame.first(length + 3));
  std::array<std::uint8_t, kReplySlack> own{};
  if (reply.size() < 2) reply = own;
  // Bytes beyond the length the frame states are not sent, so the buffer may be larger than the
  // frame.
  if (ExchangeFrame(frame.first(length + link::kFrameHeader), reply, timeoutMs))
    return ec::Communication;
  return Done(reply) ? ec::Ok : ec::FrameRefused;
}

}  // namespace fb
