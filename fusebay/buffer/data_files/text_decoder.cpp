#include "fusebay/buffer/data_files/text_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace fb::datafile {
namespace {

constexpr std::uint8_t kNotHex = 0xFF;
// The type digit of an extended Tektronix symbol record.
constexpr std::uint8_t kTekSymbolType = 3;

// Digit values of '0'-'9', 'A'-'F' and 'a'-'f' (lower case reads as upper case).
constexpr std::array<std::uint8_t, 256> MakeHexTable() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kNotHex;
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    t['A' + c] = static_cast<std::uint8_t>(10 + c);
    t['a' + c] = static_cast<std::uint8_t>(10 + c);
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kHex = MakeHexTable();

// The same, shifted for the high digit of a pair; 0x100 marks a character that is no digit, so
// that high | low > 0xFF tells a pair that is not two digits.
constexpr std::array<std::uint16_t, 256> MakePairTable(int shift) {
  std::array<std::uint16_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = kHex[c] == kNotHex ? 0x100 : static_cast<std::uint16_t>(kHex[c] << shift);
  return t;
}
constexpr std::array<std::uint16_t, 256> kHigh = MakePairTable(4);
constexpr std::array<std::uint16_t, 256> kLow = MakePairTable(0);

bool IsLineEnd(std::uint8_t c) { return c == '\r' || c == '\n'; }
bool EndsRecord(std::uint8_t c) { return c == '\r' || c == '\n' || c == ' '; }

}  // namespace

char MarkerOf(TextFormat format) {
  switch (format) {
    case TextFormat::IntelHex: return ':';
    case TextFormat::SRecord: return 'S';
    case TextFormat::Tektronix: return '/';
    case TextFormat::TekExtended: return '%';
  }
  return ':';
}

CTextDecoder::CTextDecoder(TextFormat format, std::size_t chunkBytes)
    : format_(format),
      pairs_(format != TextFormat::TekExtended),
      marker_(static_cast<std::uint8_t>(MarkerOf(format))),
      chunk_(std::max<std::size_t>(chunkBytes, 1)),
      values_(TextRecord::kMaxValues) {}

ErrorCode CTextDecoder::Run(CFileSource& source, IRecordSink& sink) {
  state_ = State::LineStart;
  records_ = 0;
  consumed_ = 0;
  atFileStart_ = true;
  record_ = TextRecord{};
  record_.values = values_.data();

  // The piece being decoded plus a few characters carried over, so that the 8 characters after a
  // marker can always be looked at. A small file needs no more than its size.
  const std::size_t capacity =
      static_cast<std::size_t>(std::min<std::uint64_t>(chunk_, source.Size() + 1)) + kLookahead;
  const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  std::size_t have = 0, pos = 0;
  bool eof = false;
  for (;;) {
    std::memmove(buf.get(), buf.get() + pos, have - pos);
    have -= pos;
    pos = 0;
    const std::size_t want = capacity - have;
    const std::size_t got = source.Read(buf.get() + have, want);
    if (source.Failed()) return ec::FileMissing;
    have += got;
    consumed_ += got;
    eof = got < want;
    if (atFileStart_ && (have >= 3 || eof)) {
      atFileStart_ = false;
      // A byte-order mark would otherwise hide the first line, and with it the first record.
      if (have >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF) pos = 3;
    }
    const std::size_t limit = eof ? have : have - kLookahead;
    bool stopped = false;
    if (ErrorCode e = Scan(buf.get(), pos, limit, have, sink, stopped)) return e;
    if (stopped) {
      consumed_ -= have - pos;
      return ec::Ok;
    }
    if (eof) break;
  }
  if (state_ == State::InRecord || state_ == State::ExpectType) return FinishRecord(sink);
  return ec::Ok;
}

ErrorCode CTextDecoder::Scan(const std::uint8_t* buf, std::size_t& pos, std::size_t limit,
                             std::size_t have, IRecordSink& sink, bool& stopped) {
  while (pos < limit) {
    switch (state_) {
      case State::LineStart: {
        // Before the first record, a line counts only when it starts with the marker, after any
        // blanks: tools and editors indent records.
        const std::uint8_t c = buf[pos];
        if (c == marker_) {
          if (ErrorCode e = StartRecord(buf, pos, have, sink, stopped); e || stopped) return e;
        } else if (!IsLineEnd(c) && c != ' ' && c != '\t') {
          state_ = State::SkipLine;
        }
        ++pos;
        break;
      }
      case State::SkipLine:
        while (pos < limit && !IsLineEnd(buf[pos])) ++pos;
        if (pos < limit) state_ = State::LineStart;
        break;
      case State::SkipSymbol:
        // A line end cuts a short symbol record off: no name holds one.
        while (pos < limit && symbolLeft_ != 0 && !IsLineEnd(buf[pos])) {
          ++pos;
          --symbolLeft_;
        }
        if (pos < limit) state_ = State::Outside;
        break;
      case State::Outside: {
        const std::uint8_t c = buf[pos];
        if (c == marker_) {
          if (ErrorCode e = StartRecord(buf, pos, have, sink, stopped); e || stopped) return e;
        } else if (kHex[c] != kNotHex) {
          return ec::FileInvalidChar;  // a digit belongs inside a record
        }
        ++pos;
        break;
      }
      case State::ExpectType:
        record_.hasType = true;
        record_.type = buf[pos++];
        state_ = State::InRecord;
        break;
      case State::InRecord: {
        std::uint64_t n = record_.count;
        if (pairs_) {
          // Two characters at a time; a pair may reach one past the limit, never past the data.
          while (pos < limit && pos + 1 < have) {
            const unsigned b = kHigh[buf[pos]] | kLow[buf[pos + 1]];
            if (b > 0xFF) break;
            if (n < TextRecord::kMaxValues) values_[n] = static_cast<std::uint8_t>(b);
            ++n;
            pos += 2;
          }
          record_.count = n;
          if (pos >= limit) break;
          if (kHex[buf[pos]] != kNotHex) return ec::FileInvalidChar;  // a digit without its partner
        } else {
          while (pos < limit) {
            const std::uint8_t v = kHex[buf[pos]];
            if (v == kNotHex) break;
            if (n < TextRecord::kMaxValues) values_[n] = v;
            ++n;
            ++pos;
            if (n == 3 && v == kTekSymbolType) break;
          }
          record_.count = n;
          // A symbol record names the program's symbols, in letters of any kind: it holds no data.
          // Its length (every character after the marker) says where it ends, for another record
          // may follow on the same line.
          if (n == 3 && values_[2] == kTekSymbolType) {
            const std::uint32_t length = (values_[0] << 4) | values_[1];
            symbolLeft_ = length > 3 ? length - 3 : 0;
            state_ = State::SkipSymbol;
            break;
          }
          if (pos == limit) break;
        }
        const std::uint8_t c = buf[pos];
        if (c == marker_) {
          if (ErrorCode e = FinishRecord(sink)) return e;
          if (ErrorCode e = StartRecord(buf, pos, have, sink, stopped); e || stopped) return e;
        } else if (EndsRecord(c)) {
          if (ErrorCode e = FinishRecord(sink)) return e;
        } else {
          return ec::FileInvalidChar;
        }
        ++pos;
        break;
      }
    }
  }
  return ec::Ok;
}

ErrorCode CTextDecoder::StartRecord(const std::uint8_t* buf, std::size_t at, std::size_t have,
                                    IRecordSink& sink, bool& stopped) {
  ++records_;
  // The end record is known by its type digits alone; nothing after it is looked at.
  if (format_ == TextFormat::IntelHex && at + 8 < have && buf[at + 7] == '0' && buf[at + 8] == '1') {
    sink.OnIntelEnd();
    stopped = true;
    return ec::Ok;
  }
  record_.hasType = false;
  record_.type = 0;
  record_.count = 0;
  state_ = format_ == TextFormat::SRecord ? State::ExpectType : State::InRecord;
  return ec::Ok;
}

bool CTextDecoder::DigitsPairUp() const {
  if (pairs_) return true;  // a lone digit was refused where it stood
  const std::uint64_t d = record_.count;
  // Digits 1-2 pair up, 3 stands alone, 4-5 pair up, 6 (the address length N) stands alone; of
  // the N address digits the first stands alone when N is odd; the rest pair up.
  if (d <= 6) return d != 1 && d != 4;
  const bool oddAddress = (values_[5] & 1) != 0;
  return ((d - 6) % 2 == 1) == oddAddress;
}

ErrorCode CTextDecoder::FinishRecord(IRecordSink& sink) {
  state_ = State::Outside;
  if (!DigitsPairUp()) return ec::FileInvalidChar;  // a digit without its partner
  return sink.OnRecord(record_);
}

}  // namespace fb::datafile
