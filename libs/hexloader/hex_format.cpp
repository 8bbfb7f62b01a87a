/*
 * Reads and writes Intel HEX text. Load_aux finds a colon and pairs digits into bytes for
 * RecordByte, which fills in the header fields and calls EndRecord at the checksum byte; runs of
 * data bytes go through DataBytes straight to Store. Progress is kept in members, so a piece may
 * end between any two characters. Save_aux walks the address space from 0, writing blocks and
 * jumping over gaps.
 */
#include "libs/hexloader/hex_format.h"

#include <algorithm>
#include <cstring>

#include "libs/hexloader/hex_digits.h"
#include "base/record_lines.h"
#include "libs/hexloader/text_out.h"

using hexloader::kDigitValue;
using hexloader::kNotDigit;

namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr unsigned kHeaderDigits = 8;  // length, offset, type
constexpr std::size_t kLineBytes = 16;

// Type 5 is let through, but its data counts only towards the checksum. Type 3 and anything above
// 5 make RecordByte fail the load.
bool KnownType(std::uint8_t type) { return type <= 2 || type == 4 || type == 5; }

}  // namespace

void CHEX::init() {
  state_ = kColon;
  digits_ = 0;
  base_ = 0;
  segmented_ = false;
  length_ = type_ = 0;
  offset_ = value_ = 0;
  sum_ = high_ = 0;
  inGap_ = false;
  gapEnd_ = 0;
  cache_.Reset();
}

int CHEX::BadRecord() {
  state_ = kColon;
  const int answer = Notify(0, 0, 0);
  cache_.Reset();
  return answer != 0;
}

int CHEX::finish() { return state_ == kRecord ? BadRecord() : 0; }

void CHEX::Store(IDataArea& area, std::uint64_t address, std::uint8_t value) {
  if (unsigned char* byte = cache_.At(area, address)) {
    *byte = value;
    inGap_ = false;
    return;
  }
  // Told once per gap that a block follows, and for every byte past the last block.
  const AddressSpan& gap = cache_.Span();
  if (gap.blockFollows) {
    // This is the gap last told of, so stay silent. A byte stored in between clears inGap_, and
    // coming back to the gap is then told again.
    if (inGap_ && gapEnd_ == gap.end) return;
    inGap_ = true;
    gapEnd_ = gap.end;
  }
  (void)Notify(0, 0, 0);
  cache_.Reset();
}

int CHEX::EndRecord() {
  const bool addressRecord = type_ == 2 || type_ == 4;
  const bool readable = !addressRecord || length_ == 2;
  state_ = type_ == 1 ? kEnded : kColon;
  // The sum includes the checksum byte, so a good record comes to 0 modulo 256: 02 00 00 04 08 00
  // F2 adds up to 0x100. Data bytes are already stored by now; a nonzero answer only stops the
  // load.
  if (sum_ != 0 || !readable) {
    const int answer = Notify(0, 0, 0);
    cache_.Reset();
    if (answer) return 1;
  }
  if (addressRecord && readable) {
    segmented_ = type_ == 2;
    // The value 0x0800 gives a linear base of 0x08000000, but a segment base of 0x8000.
    base_ = segmented_ ? std::uint32_t{value_} << 4 : std::uint32_t{value_} << 16;
  }
  return 0;
}

int CHEX::RecordByte(IDataArea& area, std::uint8_t value) {
  sum_ = static_cast<std::uint8_t>(sum_ + value);
  // digits_ already counts both digits of this byte, so the first byte after the colon has index 0
  // and data starts at index 4. With length 2, indexes 4 and 5 are data and 6 is the checksum.
  const unsigned index = digits_ / 2 - 1;
  switch (index) {
    case 0: length_ = value; return 0;
    case 1: offset_ = static_cast<std::uint16_t>(value << 8); return 0;
    case 2: offset_ = static_cast<std::uint16_t>(offset_ | value); return 0;
    case 3:
      type_ = value;
      if (KnownType(type_)) return 0;
      // A record we cannot place: the file is not one we can read.
      (void)Notify(0, 0, 0);
      return 1;
    default: break;
  }
  const unsigned k = index - 4;
  if (k >= length_) return EndRecord();
  if (type_ == 0) {
    Store(area, DataAddress(k), value);
  } else if ((type_ == 2 || type_ == 4) && k < 2) {
    value_ = static_cast<std::uint16_t>(value_ << 8 | value);
  }
  return 0;
}

int CHEX::Load_aux(IDataArea& area, const unsigned char* p, unsigned long length, unsigned long) {
  const unsigned char* const end = p + length;
  while (p < end) {
    if (state_ == kEnded) return 0;  // nothing after the end record counts
    if (state_ == kColon) {
      const void* colon = std::memchr(p, ':', static_cast<std::size_t>(end - p));
      if (!colon) return 0;
      p = static_cast<const unsigned char*>(colon) + 1;
      state_ = kRecord;
      digits_ = 0;
      sum_ = 0;
      length_ = type_ = 0;
      offset_ = value_ = 0;
      continue;
    }
    // The data of a data record, a byte (two digits) at a time.
    if (type_ == 0 && digits_ >= kHeaderDigits && !(digits_ & 1)) {
      // This stops at the checksum, at a broken pair or at a lone digit ending the piece. digits_
      // has moved on together with p, so the single steps below carry on from there.
      hexloader::DataBytes(p, end, (digits_ - kHeaderDigits) / 2, length_, digits_, sum_,
                           [&](unsigned k, std::uint8_t v) { Store(area, DataAddress(k), v); });
      if (p == end) break;
    }
    const std::uint8_t digit = kDigitValue[*p];
    if (digit == kNotDigit) {
      // The record is dropped here; a colon starts the next one at once.
      if (BadRecord()) return 1;
      continue;
    }
    ++p;
    if (!(digits_++ & 1)) {
      high_ = digit;
      continue;
    }
    if (RecordByte(area, static_cast<std::uint8_t>(high_ << 4 | digit))) return 1;
  }
  return 0;
}

int CHEX::Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long) {
  hexloader::CTextOut out(file);
  SpanCache cache;
  std::uint32_t upper = 0;
  auto upperRecord = [&](std::uint64_t address) {
    char* p = out.Room(fb::LineRoom(2));
    if (!p) return false;
    upper = static_cast<std::uint32_t>(address >> 16);
    out.Keep(fb::FormatIntelUpper(p, static_cast<std::uint16_t>(upper)));
    return true;
  };
  if (!upperRecord(0)) return 1;
  std::uint8_t line[kLineBytes];
  std::uint64_t at = 0;
  while (at < kAddressSpace) {
    // A line ends at a gap and at a 64 KB boundary, where the offset field would wrap round.
    const std::uint64_t limit = std::min(at + kLineBytes, (at | 0xFFFF) + 1);
    // From 0x1FFF8 the limit is 0x20000, so the line holds at most 8 bytes and an upper record
    // comes before the next. Touching blocks can share a line, since Copy goes on where one meets
    // the other.
    const std::size_t n = cache.Copy(area, at, limit, line);
    if (n > 0) {
      char* p = out.Room(fb::LineRoom(n));
      if (!p) return 1;
      out.Keep(fb::FormatIntelRecord(p, 0x00, static_cast<std::uint16_t>(at), line, n));
    }
    if (at + n == limit) {
      at = limit;
      if (at < kAddressSpace && (at >> 16) != upper && !upperRecord(at)) return 1;
      continue;
    }
    const AddressSpan& gap = cache.Span();
    if (!gap.blockFollows) break;
    at = gap.end;
    if ((at >> 16) != upper && !upperRecord(at)) return 1;
  }
  if (!out.Put(fb::kIntelEnd, sizeof fb::kIntelEnd - 1)) return 1;
  return out.Flush() ? 0 : 1;
}
