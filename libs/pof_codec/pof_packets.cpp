/*
 * Splits a POF byte stream into packets as it arrives and reports them to a handler, and encodes
 * the headers for writing. Feed collects a header in fixed_ or passes body bytes on,
 * PacketHeaderDone and FixedDone choose what comes next, and Remainder counts the body down and
 * returns to the next header. State is kept between Feed calls, so the input may be cut at any
 * byte. A handler that returns false stops the reader. The encoders write low byte first.
 */
#include "libs/pof_codec/pof_packets.h"

#include <algorithm>
#include <cstring>

namespace fb::pof {

void CPacketReader::Reset() {
  state_ = State::kFileHeader;
  bigEndian_ = false;
  afterTerminator_ = false;
  have_ = need_ = 0;
  tag_ = 0;
  length_ = left_ = done_ = 0;
}

// A partly collected header is not an end, and neither is a fresh reader; another file may follow
// a terminator, but need not.
bool CPacketReader::AtEnd() const {
  if (have_ != 0) return false;
  return state_ == State::kPacketHeader || (state_ == State::kFileHeader && afterTerminator_);
}

std::uint16_t CPacketReader::U16(const std::uint8_t* p) const {
  return bigEndian_ ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

// Both halves and their order follow the file's byte order: 00 01 00 02 high byte first and 02 00
// 01 00 low byte first both give 0x00010002.
std::uint32_t CPacketReader::U32(const std::uint8_t* p) const {
  const std::uint32_t a = U16(p), b = U16(p + 2);
  return bigEndian_ ? (a << 16 | b) : (b << 16 | a);
}

// Starts the packet's body, or ends the packet at once when no bytes are left. tag_ must still be
// that of the current packet, as it decides whether a file header may come next.
void CPacketReader::Remainder(State state, std::uint32_t bytes) {
  left_ = bytes;
  done_ = 0;
  if (bytes > 0) {
    state_ = state;
    return;
  }
  // The packet is whole; after a terminator a new file may begin.
  if (tag_ == kTerminator) {
    afterTerminator_ = true;
    state_ = State::kFileHeader;
  } else {
    state_ = State::kPacketHeader;
  }
}

bool CPacketReader::PacketHeaderDone() {
  tag_ = U16(fixed_.data());
  length_ = U32(fixed_.data() + 2);
  std::size_t fixed = 0;
  switch (tag_) {
    case kCreator:
    case kDeviceName: Remainder(State::kText, length_); return true;
    case kSecurity:
    case kTerminator: fixed = 2; break;
    case kShortData: fixed = kShortDataHeaderBytes; break;
    case kWordData:
    case kLogicData:
    case kUserFlashData: fixed = kDataHeaderBytes; break;
    default: {
      const bool go = handler_.OtherPacket(tag_, length_);
      Remainder(State::kSkip, length_);
      return go;
    }
  }
  // A packet too short for its fixed part is reported and skipped by its own length, which keeps
  // the reader in step with the next header. It also keeps length_ - need_ from wrapping in
  // FixedDone.
  if (length_ < fixed) {
    const bool go = handler_.ShortPacket(tag_, length_);
    Remainder(State::kSkip, length_);
    return go;
  }
  need_ = fixed;
  state_ = State::kFixed;
  return true;
}

bool CPacketReader::FixedDone() {
  const std::uint8_t* f = fixed_.data();
  const auto rest = static_cast<std::uint32_t>(length_ - need_);
  bool go = true;
  switch (tag_) {
    case kSecurity:
      go = handler_.Security(U16(f));
      Remainder(State::kSkip, rest);
      return go;
    case kTerminator:
      go = handler_.Terminator(U16(f));
      Remainder(State::kSkip, rest);
      return go;
    default: break;
  }
  DataHeader h;
  h.tag = tag_;
  h.dataBytes = rest;
  if (tag_ == kShortData) {
    h.start = U16(f);
  } else if (tag_ == kWordData) {
    // The start is an offset plus a product: words 5, 2 and 100 give 5 + 2 * 100 = 205. Without
    // the widening, the 16-bit factors would be multiplied as signed int and could overflow.
    h.start = std::uint64_t{U16(f)} + std::uint64_t{U16(f + 2)} * U16(f + 4);
    h.flags = U16(f + 10);
    h.hasFlags = true;
  } else {
    h.start = U32(f);
    h.bits = U32(f + 6);
    h.flags = U16(f + 10);
    h.hasFlags = true;
  }
  // DataBegin comes before any Data call; with no bytes left, no Data call follows.
  go = handler_.DataBegin(h);
  Remainder(State::kData, rest);
  return go;
}

bool CPacketReader::Feed(const std::uint8_t* bytes, std::size_t n) {
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + n;
  while (p < end && state_ != State::kStopped) {
    bool go = true;
    switch (state_) {
      case State::kFileHeader:
      case State::kPacketHeader:
      case State::kFixed: {
        const std::size_t want = state_ == State::kFileHeader     ? kFileHeaderBytes
                                 : state_ == State::kPacketHeader ? kPacketHeaderBytes
                                                                  : need_;
        const std::size_t take = std::min(want - have_, static_cast<std::size_t>(end - p));
        std::memcpy(fixed_.data() + have_, p, take);
        have_ += take;
        p += take;
        // The chunk ended inside the header. What was copied stays in fixed_, and the next call
        // goes on at have_.
        if (have_ < want) return true;
        have_ = 0;
        if (state_ == State::kFileHeader) {
          // Any byte-order word but 0 means the values are stored high byte first.
          bigEndian_ = fixed_[4] != 0 || fixed_[5] != 0;
          afterTerminator_ = false;
          state_ = State::kPacketHeader;
          // bigEndian_ must be set by now, since U16 and U32 depend on it.
          go = handler_.FileHeader(U16(fixed_.data() + 4), U32(fixed_.data() + 8));
        } else if (state_ == State::kPacketHeader) {
          go = PacketHeaderDone();
        } else {
          go = FixedDone();
        }
        break;
      }
      case State::kText:
      case State::kData:
      case State::kSkip: {
        // Limited to the packet's own bytes, so the next header is not taken as data. left_ is
        // above 0 in these states, so each pass moves forward.
        const auto take = static_cast<std::uint32_t>(std::min<std::size_t>(left_, static_cast<std::size_t>(end - p)));
        if (state_ == State::kText) go = handler_.Text(tag_, done_, p, take);
        if (state_ == State::kData) go = handler_.Data(done_, p, take);
        p += take;
        if (left_ - take == 0) {
          Remainder(State::kSkip, 0);
        } else {
          left_ -= take;
          done_ += take;
        }
        break;
      }
      case State::kStopped: break;
    }
    // Comes last so that a stop overrides the state chosen above; Feed then ignores input until
    // Reset.
    if (!go) state_ = State::kStopped;
  }
  return state_ != State::kStopped;
}

std::array<std::uint8_t, kFileHeaderBytes> EncodeFileHeader(std::uint32_t packets) {
  // Bytes 4 and 5 are the byte-order word, and their 0 tells the reader that values are stored low
  // byte first.
  std::array<std::uint8_t, kFileHeaderBytes> h{'P', 'O', 'F', 0, 0, 0, 1, 0};
  for (int i = 0; i < 4; ++i) h[8 + i] = static_cast<std::uint8_t>(packets >> (8 * i));
  return h;
}

std::array<std::uint8_t, kPacketHeaderBytes> EncodePacketHeader(std::uint16_t tag, std::uint32_t length) {
  std::array<std::uint8_t, kPacketHeaderBytes> h{};
  h[0] = static_cast<std::uint8_t>(tag);
  h[1] = static_cast<std::uint8_t>(tag >> 8);
  for (int i = 0; i < 4; ++i) h[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  return h;
}

// Matches what FixedDone reads for tags other than kShortData and kWordData: start at 0, bits at
// 6, flags at 10. Bytes 4 and 5 stay 0 and are not read there.
std::array<std::uint8_t, kDataHeaderBytes> EncodeDataHeader(std::uint32_t start, std::uint32_t bits,
                                                            std::uint16_t flags) {
  std::array<std::uint8_t, kDataHeaderBytes> h{};
  for (int i = 0; i < 4; ++i) h[i] = static_cast<std::uint8_t>(start >> (8 * i));
  for (int i = 0; i < 4; ++i) h[6 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  h[10] = static_cast<std::uint8_t>(flags);
  h[11] = static_cast<std::uint8_t>(flags >> 8);
  return h;
}

std::array<std::uint8_t, 2> EncodeU16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

}  // namespace fb::pof
