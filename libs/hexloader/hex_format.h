#pragma once
// Intel HEX: records of data (00), end (01), segment base (02) and linear base (04) addresses.

#include <cstdint>

#include "libs/hexloader/file_op.h"

class HEXLOADER_API CHEX : public CFileOP {
 public:
  CHEX() { init(); }

 protected:
  int Load_aux(IDataArea& area, const unsigned char* piece, unsigned long length, unsigned long reserved) override;
  int Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long reserved) override;
  void init() override;
  int finish() override;

 private:
  enum State : std::uint8_t { kColon, kRecord, kEnded };

  // A record that cannot be read (a character that is no digit, or the file ends in it): told
  // as a checksum error; nonzero stops the load.
  int BadRecord();
  // The next whole byte of the record; nonzero stops the load.
  int RecordByte(IDataArea& area, std::uint8_t value);
  int EndRecord();
  void Store(IDataArea& area, std::uint64_t address, std::uint8_t value);
  // Data byte k of the record: a segment's offsets wrap round inside it; a linear base counts
  // on upwards, across 64 KB.
  std::uint64_t DataAddress(unsigned k) const {
    return segmented_ ? base_ + ((offset_ + k) & 0xFFFFu) : std::uint64_t{base_} + offset_ + k;
  }

  State state_ = kColon;
  unsigned digits_ = 0;       // digits read of the record
  std::uint32_t base_ = 0;    // from the last 02 or 04 record
  bool segmented_ = false;    // the base came from an 02 record
  std::uint8_t length_ = 0;
  std::uint8_t type_ = 0;
  std::uint16_t offset_ = 0;
  std::uint16_t value_ = 0;   // of an address record
  std::uint8_t sum_ = 0;
  std::uint8_t high_ = 0;     // the digit before this one
  bool inGap_ = false;        // told of the gap that ends at gapEnd_, nothing stored since
  std::uint64_t gapEnd_ = 0;
  SpanCache cache_;
};
