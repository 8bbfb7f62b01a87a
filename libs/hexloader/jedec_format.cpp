/*
 * Reads and writes JEDEC fuse files, with one area byte for each fuse. Load_aux feeds single
 * characters to Character, a state machine for fields ended by '*': L places fuses, F sets the
 * default, and others are skipped. Both directions keep a running 16-bit sum up to and including
 * ETX, to compare with or write as the four hexadecimal digits after it. Reading problems go to
 * the callback through Tell, and Load_aux returns 0 whatever the answer.
 */
#include "libs/hexloader/jedec_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libs/hexloader/hex_digits.h"

namespace {

constexpr char kSTX = 0x02;
constexpr char kETX = 0x03;
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::size_t kLineFuses = 32;

bool Blank(unsigned char c) { return c == ' ' || c == '\r' || c == '\n'; }

}  // namespace

void CJed::init() {
  state_ = kHeader;
  default_ = 0;
  fuse_ = index_ = 0;
  sum_ = checksum_ = 0;
  cache_.Reset();
}

void CJed::Tell() {
  (void)Notify(0, 0, 0);
  cache_.Reset();
}

void CJed::Character(IDataArea& area, unsigned char c) {
  if (state_ == kDone) return;
  if (state_ == kChecksum) {
    const std::uint8_t digit = hexloader::kDigitValue[c];
    checksum_ = static_cast<std::uint16_t>(checksum_ << 4 | (digit & 0x0F));
    // index_ counts checksum digits here, having been reset at ETX. The fourth digit, or a
    // character that is no digit, ends the reading, and all later characters are ignored.
    if (digit == hexloader::kNotDigit || ++index_ == 4) {
      state_ = kDone;
      if (digit == hexloader::kNotDigit || checksum_ != sum_) Tell();
    }
    return;
  }
  // Counted before the field states are looked at, so the header, blanks, skipped fields and ETX
  // itself are all in the sum, while the checksum digits are not.
  sum_ = static_cast<std::uint16_t>(sum_ + c);
  switch (state_) {
    case kHeader:
      if (c == '*') state_ = kField;
      return;
    case kField:
      if (Blank(c) || c == '*') return;
      if (c == 'L') {
        state_ = kFuseNumber;
        fuse_ = index_ = 0;
      } else if (c == 'F') {
        state_ = kDefault;
      } else if (c == static_cast<unsigned char>(kETX)) {
        state_ = kChecksum;
        index_ = 0;
        checksum_ = 0;
      } else {
        state_ = kSkip;  // the fuse checksum (C) and every field we do not use
      }
      return;
    case kFuseNumber:
      if (c >= '0' && c <= '9') {
        const std::uint64_t next = std::uint64_t{fuse_} * 10 + (c - '0');
        // Checked in 64 bits before narrowing, so 4294967296 is told and its field skipped instead
        // of wrapping round to fuse 0.
        if (next >= kAddressSpace) {
          Tell();
          state_ = kSkip;
          return;
        }
        fuse_ = static_cast<std::uint32_t>(next);
      } else if (Blank(c)) {
        state_ = kFuses;
      } else if (c == '*') {
        state_ = kField;
      } else {
        Tell();
      }
      return;
    case kFuses:
    case kRun:
      if (Blank(c)) {
        state_ = kFuses;
      } else if (c == '*') {
        state_ = kField;
      } else if (c == '0' || c == '1') {
        state_ = kRun;
        const std::uint64_t at = std::uint64_t{fuse_} + index_;
        if (at >= kAddressSpace) {
          Tell();
          state_ = kSkip;
          return;
        }
        // A fuse in a gap is not stored, but index_ still moves on so that later ones keep their
        // numbers: in L0032 101 the digits belong to 32, 33 and 34.
        if (unsigned char* byte = cache_.At(area, at)) *byte = static_cast<unsigned char>(c - '0');
        ++index_;
      } else {
        Tell();
      }
      return;
    case kDefault:
      if (c == '*') {
        area.Init(default_);
        cache_.Reset();
        state_ = kField;
      } else if (!Blank(c)) {
        default_ = static_cast<std::uint8_t>(c - '0');
      }
      return;
    case kSkip:
      if (c == '*') state_ = kField;
      return;
    case kChecksum:
    case kDone:
      return;
  }
}

int CJed::Load_aux(IDataArea& area, const unsigned char* piece, unsigned long length, unsigned long) {
  for (unsigned long i = 0; i < length; ++i) Character(area, piece[i]);
  return 0;
}

std::uint16_t CJed::SUM(const std::string& text) {
  std::uint16_t sum = 0;
  for (char c : text) sum = static_cast<std::uint16_t>(sum + static_cast<signed char>(c));
  return sum;
}

std::size_t CJed::WriteFile(fb::IByteSink& file, const char* text, std::size_t length) {
  return file.Write(reinterpret_cast<const std::uint8_t*>(text), length) ? length : 0;
}

int CJed::Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long) {
  std::uint16_t sum = 0;
  auto put = [&](const std::string& text) {
    sum = static_cast<std::uint16_t>(sum + SUM(text));
    return WriteFile(file, text.data(), text.size()) == text.size();
  };
  char head[32];
  std::snprintf(head, sizeof head, "%c*\r\nF%x*\r\n", kSTX, area.GetDefaultValue());
  if (!put(head)) return 1;

  SpanCache cache;
  std::string line;
  std::uint64_t at = 0;
  while (at < kAddressSpace) {
    const std::uint64_t limit = std::min(at + kLineFuses, kAddressSpace);
    std::uint8_t values[kLineFuses];
    const std::size_t n = cache.Copy(area, at, limit, values);
    char fuses[kLineFuses];
    for (std::size_t i = 0; i < n; ++i) fuses[i] = static_cast<char>('0' + values[i]);
    if (n > 0) {
      char number[16];
      // The number has at least four digits: 32 gives L0032 and 100000 gives L100000. The longest,
      // L4294967295 with its blank, fits in the buffer.
      std::snprintf(number, sizeof number, "L%.4u ", static_cast<unsigned>(at));
      line.assign(number).append(fuses, n).append("*\r\n");
      if (!put(line)) return 1;
    }
    if (at + n == limit) {
      at = limit;
      continue;
    }
    const AddressSpan& gap = cache.Span();
    if (!gap.blockFollows) break;
    at = gap.end;
  }
  // ETX is added before the digits are made, because the reader counts it too. An area without
  // blocks and with default 0 gives 250 for the head and 3 for ETX, so the file ends in 00FD.
  sum = static_cast<std::uint16_t>(sum + kETX);
  char tail[8];
  std::snprintf(tail, sizeof tail, "%c%.4X", kETX, sum);
  return put(tail) ? 0 : 1;
}
