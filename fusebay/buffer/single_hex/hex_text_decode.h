#pragma once
// The single-buffer editor's reading of Intel HEX and S-record text: the file decoded into one
// stream of bytes (record markers kept as their character codes), and the records found in that
// stream. Stricter than the zoned buffer's readers: upper-case digits only, and decoding simply
// stops at the first character it cannot take.

#include <cstdint>
#include <string_view>
#include <vector>

namespace fb::singlehex {

struct DecodedText {
  std::vector<std::uint8_t> bytes;  // followed by zeros, so a record cut short reads 0x00 onward
  std::size_t size = 0;             // bytes decoded

  std::uint8_t At(std::size_t i) const { return i < size ? bytes[i] : 0; }
};

// Decodes text: pairs of digits 0-9/A-F become bytes; the marker (':' or 'S') is kept, an
// S-record's type character with it; CR, LF and blanks are passed over; anything else ends the
// decoding. With skipLeading, lines before the first record (up to a CR LF pair) are passed over.
DecodedText DecodeHexText(std::string_view text, char marker, bool skipLeading);

struct TextDataRecord {
  std::uint64_t address = 0;
  std::size_t at = 0;  // first data byte in the decoded stream
  std::uint32_t count = 0;
  bool checksumOk = true;
};

struct ScannedRecords {
  std::vector<TextDataRecord> data;  // in file order, up to the end record
  bool malformed = false;            // an S-record too short for its own address
};

// Intel HEX: 02 and 04 records set the base from their data bytes; the first 01 record ends the
// scan; other types are passed over.
ScannedRecords ScanIntelRecords(const DecodedText& text);
// S-records: S1, S2, S3 carry data; the first S7, S8 or S9 ends the scan; other types are passed
// over.
ScannedRecords ScanSRecords(const DecodedText& text);

}  // namespace fb::singlehex
