#include "fusebay/buffer/data_files/text_records.h"

#include <algorithm>

namespace fb::datafile {
namespace {

std::uint32_t SumBytes(const std::uint8_t* p, std::uint32_t n) {
  std::uint32_t s = 0;
  for (std::uint32_t i = 0; i < n; ++i) s += p[i];
  return s;
}

// Sum of the digit values of n bytes.
std::uint32_t SumDigitsOfBytes(const std::uint8_t* p, std::uint32_t n) {
  std::uint32_t s = 0;
  for (std::uint32_t i = 0; i < n; ++i) s += (p[i] >> 4) + (p[i] & 15u);
  return s;
}

std::uint64_t BigEndian(const std::uint8_t* p, std::uint32_t n) {
  std::uint64_t v = 0;
  for (std::uint32_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// A record shorter or longer than its own length field: digits out of place.
constexpr ErrorCode kBadLength = ec::FileInvalidChar;

}  // namespace

ErrorCode CRecordReader::Read(const TextRecord& record, ParsedRecord& out) {
  out = ParsedRecord{};
  switch (format_) {
    case TextFormat::IntelHex: return ReadIntel(record, out);
    case TextFormat::SRecord: return ReadSRecord(record, out);
    case TextFormat::Tektronix: return ReadTek(record, out);
    case TextFormat::TekExtended: return ReadTekEx(record, out);
  }
  return ec::Ok;
}

// :LL AAAA TT data.. CC
ErrorCode CRecordReader::ReadIntel(const TextRecord& record, ParsedRecord& out) {
  const std::uint8_t* b = record.values;
  const std::uint32_t pairs = record.Stored();
  if (pairs < 5 || b[0] + 5u != record.count) return kBadLength;
  const std::uint32_t len = b[0];
  switch (b[3]) {
    case 0x00:
      out.kind = ParsedRecord::Kind::Data;
      out.address = base_ + ((b[1] << 8) | b[2]);
      out.data = b + 4;
      out.count = len;
      out.checksumOk = (SumBytes(b, len + 5) & 0xFF) == 0;
      break;
    case 0x01:
      out.kind = ParsedRecord::Kind::End;
      break;
    case 0x02:  // extended segment address; its checksum is not looked at
    case 0x04:  // extended linear address
      if (len < 2) return kBadLength;
      base_ = static_cast<std::uint64_t>((b[4] << 8) | b[5]) << (b[3] == 0x02 ? 4 : 16);
      break;
    default:
      break;
  }
  return ec::Ok;
}

// S T CC address.. data.. KK, CC counting the bytes after it
ErrorCode CRecordReader::ReadSRecord(const TextRecord& record, ParsedRecord& out) {
  const std::uint8_t* b = record.values;
  const std::uint32_t pairs = record.Stored();
  if (!record.hasType || pairs < 1 || b[0] + 1u != record.count) return kBadLength;
  const std::uint32_t count = b[0];
  const std::uint8_t type = record.type;
  if (type >= '1' && type <= '3') {
    const std::uint32_t adrBytes = type - '0' + 1;
    if (count < adrBytes + 1) return kBadLength;
    out.kind = ParsedRecord::Kind::Data;
    out.address = BigEndian(b + 1, adrBytes);
    out.data = b + 1 + adrBytes;
    out.count = count - adrBytes - 1;
    out.checksumOk = ((SumBytes(b, count + 1) + 1) & 0xFF) == 0;
    seenData_ = true;
    openKinds_ |= static_cast<std::uint8_t>(1u << (type - '0'));
  } else if (type >= '7' && type <= '9') {
    // S9 ends S1 data, S8 ends S2, S7 ends S3.
    openKinds_ &= static_cast<std::uint8_t>(~(1u << ('9' - type + 1)));
    if (seenData_ && openKinds_ == 0) out.kind = ParsedRecord::Kind::End;
  }
  return ec::Ok;
}

// / AAAA CC HH data.. DD: HH sums the six digits of address and count, DD the data digits.
ErrorCode CRecordReader::ReadTek(const TextRecord& record, ParsedRecord& out) {
  const std::uint8_t* b = record.values;
  const std::uint32_t pairs = record.Stored();
  if (pairs < 4) return kBadLength;
  const std::uint32_t count = b[2];
  // The end record has no data field and no data checksum.
  if (record.count != (count == 0 ? 4u : count + 5u)) return kBadLength;
  if (count == 0) {
    out.kind = ParsedRecord::Kind::End;
    return ec::Ok;
  }
  out.kind = ParsedRecord::Kind::Data;
  out.address = (b[0] << 8) | b[1];
  out.data = b + 4;
  out.count = count;
  const bool header = (SumDigitsOfBytes(b, 3) & 0xFF) == b[3];
  const bool data = (SumDigitsOfBytes(b + 4, count) & 0xFF) == b[4 + count];
  out.checksumOk = header && data;
  return ec::Ok;
}

// % LL T KK N address(N digits) data..: LL counts every character after '%', KK sums every digit
// but its own two.
ErrorCode CRecordReader::ReadTekEx(const TextRecord& record, ParsedRecord& out) {
  const std::uint32_t stored = record.Stored();
  if (stored < 6) return kBadLength;
  const std::uint8_t* d = record.values;
  const std::uint32_t length = (d[0] << 4) | d[1];
  const std::uint32_t type = d[2];
  const std::uint32_t checksum = (d[3] << 4) | d[4];
  const std::uint32_t adrDigits = d[5];
  if (length < 6 + adrDigits || record.count > length) return kBadLength;
  const std::uint32_t count = (length - 6 - adrDigits) / 2;
  const std::uint32_t end = 6 + adrDigits + 2 * count;
  if (end > stored) return kBadLength;
  if (type == 8) {
    out.kind = ParsedRecord::Kind::End;
    return ec::Ok;
  }
  std::uint64_t address = 0;
  for (std::uint32_t i = 0; i < adrDigits; ++i) address = (address << 4) | d[6 + i];
  std::uint32_t sum = d[0] + d[1] + d[2];
  for (std::uint32_t i = 5; i < 6 + adrDigits; ++i) sum += d[i];
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t hi = d[6 + adrDigits + 2 * i], lo = d[7 + adrDigits + 2 * i];
    bytes_[i] = static_cast<std::uint8_t>((hi << 4) | lo);
    sum += hi + lo;
  }
  out.kind = ParsedRecord::Kind::Data;
  out.address = address;
  out.data = bytes_.data();
  out.count = count;
  out.checksumOk = (sum & 0xFF) == checksum;
  return ec::Ok;
}

}  // namespace fb::datafile
