#pragma once
// The record level of the four text formats: what one decoded record means (data at an address,
// the end of the data, or nothing to load), and whether its length is the one its length field
// says. Keeps what carries from record to record: the Intel HEX address base, and which kinds of
// S-record data are still waiting for their end record.

#include <array>
#include <cstdint>

#include "fusebay/buffer/data_files/text_decoder.h"
#include "base/error_codes.h"

namespace fb::datafile {

struct ParsedRecord {
  enum class Kind : std::uint8_t { Skip, Data, End };
  Kind kind = Kind::Skip;
  std::uint64_t address = 0;
  const std::uint8_t* data = nullptr;
  std::uint32_t count = 0;
  bool checksumOk = true;
};

class CRecordReader {
 public:
  explicit CRecordReader(TextFormat format) : format_(format) {}

  // 0, or FileInvalidChar for a record longer or shorter than its length field says.
  ErrorCode Read(const TextRecord& record, ParsedRecord& out);

 private:
  ErrorCode ReadIntel(const TextRecord& record, ParsedRecord& out);
  ErrorCode ReadSRecord(const TextRecord& record, ParsedRecord& out);
  ErrorCode ReadTek(const TextRecord& record, ParsedRecord& out);
  ErrorCode ReadTekEx(const TextRecord& record, ParsedRecord& out);

  TextFormat format_;
  std::uint64_t base_ = 0;       // Intel HEX: from the last 02 or 04 record
  bool seenData_ = false;        // S-record: some data record was read
  std::uint8_t openKinds_ = 0;   // S-record: bit 1, 2, 3 for S1, S2, S3 data without end record
  std::array<std::uint8_t, TextRecord::kMaxValues / 2> bytes_{};  // extended Tektronix data
};

}  // namespace fb::datafile
