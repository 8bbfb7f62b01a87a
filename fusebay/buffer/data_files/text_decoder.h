#pragma once
// The character level shared by the four text formats: finds the records of a file (a marker,
// for S-records a type character, then hexadecimal digits up to CR, LF, a blank or the next
// marker), checks that every character is one a record may hold, and hands each record to a
// sink: as bytes (digit pairs), or for extended Tektronix, whose header mixes single digits and
// pairs, as digit values. It reads the file in pieces of a fixed size and keeps nothing of a
// record but its first kMaxValues values, more than any well-formed record has.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error_codes.h"
#include "base/file_source.h"

namespace fb::datafile {

enum class TextFormat : std::uint8_t { IntelHex, SRecord, Tektronix, TekExtended };

char MarkerOf(TextFormat format);

struct TextRecord {
  static constexpr std::uint32_t kMaxValues = 1024;

  bool hasType = false;  // S-records: the character after the marker
  std::uint8_t type = 0;
  // Bytes, or digit values 0..15 for extended Tektronix; min(count, kMaxValues) of them.
  const std::uint8_t* values = nullptr;
  std::uint64_t count = 0;

  std::uint32_t Stored() const { return count < kMaxValues ? static_cast<std::uint32_t>(count) : kMaxValues; }
};

class IRecordSink {
 public:
  virtual ~IRecordSink() = default;
  // 0 to go on, or the code that ends the load.
  virtual ErrorCode OnRecord(const TextRecord& record) = 0;
  // The Intel HEX end record ":xxxxxx01": nothing after it is looked at.
  virtual void OnIntelEnd() {}
};

class CTextDecoder {
 public:
  static constexpr std::size_t kDefaultChunk = 256 * 1024;

  explicit CTextDecoder(TextFormat format, std::size_t chunkBytes = kDefaultChunk);

  // Decodes the source from its current position to its end (or to an Intel HEX end record).
  // 0, FileInvalidChar for a character out of place, FileMissing when the file cannot be read,
  // or the first non-zero code of the sink.
  ErrorCode Run(CFileSource& source, IRecordSink& sink);
  // Some record marker was met: the file decoded to something.
  bool SawRecord() const { return records_ != 0; }
  // How far the last run went, in bytes and records: the same file gives the same figures.
  std::uint64_t Consumed() const { return consumed_; }
  std::uint64_t Records() const { return records_; }

 private:
  enum class State : std::uint8_t { LineStart, SkipLine, Outside, ExpectType, InRecord, SkipSymbol };
  static constexpr std::size_t kLookahead = 9;  // the marker and the 8 characters after it

  ErrorCode Scan(const std::uint8_t* buf, std::size_t& pos, std::size_t limit, std::size_t have,
                 IRecordSink& sink, bool& stopped);
  ErrorCode StartRecord(const std::uint8_t* buf, std::size_t at, std::size_t have,
                        IRecordSink& sink, bool& stopped);
  ErrorCode FinishRecord(IRecordSink& sink);
  bool DigitsPairUp() const;

  TextFormat format_;
  bool pairs_;  // records are read as bytes
  std::uint8_t marker_;
  std::size_t chunk_;
  State state_ = State::LineStart;
  std::uint64_t records_ = 0;
  std::uint64_t consumed_ = 0;
  bool atFileStart_ = true;
  TextRecord record_;
  std::vector<std::uint8_t> values_;
  std::uint32_t symbolLeft_ = 0;  // characters of a symbol record still to pass over
};

}  // namespace fb::datafile
