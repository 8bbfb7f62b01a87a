/*
 * Reads S-records with a small state machine and writes an area as S3 records. Load_aux looks for
 * an S, takes the type digit and then pairs digits into bytes, which RecordByte sorts into length,
 * address, data and checksum; EndRecord checks the sum. All progress is kept in members, so a
 * record may run across two pieces, and finish tells one that was cut off. Save_aux walks the
 * address space in steps of 32 bytes and jumps over the gaps.
 */
#include "libs/hexloader/srecord_format.h"

#include <algorithm>
#include <cstring>

#include "libs/hexloader/hex_digits.h"
#include "base/record_lines.h"

using hexloader::kDigitValue;
using hexloader::kNotDigit;

namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::size_t kRecordBytes = 32;

// Address bytes by record type; 0 for the types we do not read.
std::uint8_t AddressBytes(std::uint8_t type) {
  switch (type) {
    case 0: case 1: case 5: case 9: return 2;
    case 2: case 8: return 3;
    case 3: case 7: return 4;
    default: return 0;
  }
}

}  // namespace

void CS19::init() {
  state_ = kStart;
  type_ = length_ = addressBytes_ = 0;
  address_ = 0;
  digits_ = 0;
  sum_ = high_ = 0;
  cache_.Reset();
}

int CS19::BadRecord() {
  // Going back to kStart skips what is left of the record, up to the next S.
  state_ = kStart;
  const int answer = Notify(4, sum_, 0);
  cache_.Reset();
  return answer != 0;
}

int CS19::finish() { return state_ == kStart ? 0 : BadRecord(); }

int CS19::EndRecord() {
  state_ = kStart;
  // The length, address and data bytes 09, 07 and 08 (the others zero) sum to 0x18, so the
  // checksum is 0xE7. The data is already stored by now; a mismatch is only told.
  const auto expected = static_cast<std::uint8_t>(0xFF - sum_);
  const std::uint8_t read = high_;  // the checksum byte, put there by RecordByte
  if (read != expected) {
    const int answer = Notify(4, sum_, read);
    cache_.Reset();
    if (answer) return 1;
  }
  return 0;
}

int CS19::RecordByte(IDataArea& area, std::uint8_t value) {
  const unsigned index = digits_ / 2 - 1;
  // The checksum is caught before the sum is updated, as it is not part of it. Without index > 0
  // the length byte itself would match, because length_ is still 0 then.
  if (index == length_ && index > 0) {
    high_ = value;
    return EndRecord();
  }
  sum_ = static_cast<std::uint8_t>(sum_ + value);
  if (index == 0) {
    length_ = value;
    // Room for the address and the checksum at least.
    return length_ < addressBytes_ + 1 ? BadRecord() : 0;
  }
  if (index <= addressBytes_) {
    address_ = address_ << 8 | value;
    return 0;
  }
  // Header and count records carry no data for the area.
  if (type_ != 0 && type_ != 5) {
    // In an S1 record the first data byte has index 3, which gives offset 0. The sum is 64 bits
    // wide so that data past 2^32 does not wrap to address 0.
    const std::uint64_t at = std::uint64_t{address_} + (index - 1 - addressBytes_);
    if (unsigned char* byte = cache_.At(area, at)) *byte = value;
  }
  return 0;
}

int CS19::Load_aux(IDataArea& area, const unsigned char* p, unsigned long length, unsigned long) {
  const unsigned char* const end = p + length;
  while (p < end) {
    if (state_ == kStart) {
      while (p < end && *p != 'S' && *p != 's') ++p;
      if (p == end) return 0;
      ++p;
      state_ = kType;
      sum_ = 0;
      continue;
    }
    // Data bytes, two digits at a time.
    const unsigned first = 2u * (addressBytes_ + 1u);
    // Only whole bytes may enter here, so a record cut between two digits first finishes its pair
    // below. S0 and S5 stay on the slow path, where RecordByte sums their bytes without storing
    // them.
    if (state_ == kRecord && digits_ >= first && !(digits_ & 1) && type_ != 0 && type_ != 5) {
      hexloader::DataBytes(p, end, (digits_ - first) / 2, length_ - addressBytes_ - 1u, digits_, sum_,
                           [&](unsigned k, std::uint8_t v) {
                             if (unsigned char* byte = cache_.At(area, std::uint64_t{address_} + k)) *byte = v;
                           });
      if (p == end) break;
    }
    const std::uint8_t digit = kDigitValue[*p];
    if (digit == kNotDigit) {
      // p stays on the bad character, so an S that breaks off one record starts the next.
      if (BadRecord()) return 1;
      continue;
    }
    if (state_ == kType) {
      ++p;
      type_ = digit;
      addressBytes_ = AddressBytes(type_);
      if (addressBytes_ == 0) {
        // Records we cannot place are passed over whole.
        state_ = kStart;
        const int answer = Notify(1, 0, 0);
        cache_.Reset();
        if (answer) return 1;
        continue;
      }
      state_ = kRecord;
      digits_ = 0;
      sum_ = 0;
      length_ = 0;
      address_ = 0;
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

bool CS19::WriteRecode(fb::IByteSink& file, const record& head, const std::uint8_t* data, std::size_t n) {
  if (n > kRecordBytes) return false;
  char line[fb::LineRoom(kRecordBytes)];
  const int addressBytes = head.type == '3' || head.type == '7' ? 4 : (head.type == '2' || head.type == '8' ? 3 : 2);
  char* end = fb::FormatSRecord(line, head.type, addressBytes, head.address, data, n);
  line[0] = head.letter;
  return file.Write(reinterpret_cast<const std::uint8_t*>(line), static_cast<std::size_t>(end - line));
}

int CS19::Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long) {
  SpanCache cache;
  std::uint8_t bytes[kRecordBytes];
  auto write = [&](std::uint64_t at, std::size_t n) {
    const record head{'S', '3', static_cast<std::uint8_t>(n + 5), static_cast<std::uint32_t>(at)};
    return WriteRecode(file, head, bytes, n);
  };
  std::uint64_t at = 0;
  while (at < kAddressSpace) {
    const std::uint64_t limit = std::min(at + kRecordBytes, kAddressSpace);
    const std::size_t n = cache.Copy(area, at, limit, bytes);
    if (at + n == limit) {
      if (!write(at, n)) return 1;
      at = limit;
      continue;
    }
    const AddressSpan& gap = cache.Span();
    // A 32-byte block at 0 and another at 0x100 give a full record at 0, one without data at 0x20,
    // then the records from 0x100.
    if (gap.blockFollows) {
      // The record so far goes out even when it holds nothing yet.
      if (!write(at, n)) return 1;
      at = gap.end;
      continue;
    }
    if (n > 0 && !write(at, n)) return 1;
    break;
  }
  return file.Write(reinterpret_cast<const std::uint8_t*>(fb::kS9End), sizeof fb::kS9End - 1) ? 0 : 1;
}
