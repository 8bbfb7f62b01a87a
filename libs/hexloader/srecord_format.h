#pragma once
// Motorola S-records: S0 header, S1/S2/S3 data with 2, 3 and 4 address bytes, S5 count,
// S7/S8/S9 ends. The writer writes S3 records and an S9 end.

#include <cstdint>

#include "libs/hexloader/file_op.h"

class HEXLOADER_API CS19 : public CFileOP {
 public:
  CS19() { init(); }

 protected:
  int Load_aux(IDataArea& area, const unsigned char* piece, unsigned long length, unsigned long reserved) override;
  int Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long reserved) override;
  void init() override;
  int finish() override;

  // A record as WriteRecode writes it.
  struct record {
    char letter;
    char type;
    std::uint8_t length;
    std::uint32_t address;
  };
  // One record with n data bytes and its checksum; false when the write failed.
  bool WriteRecode(fb::IByteSink& file, const record& head, const std::uint8_t* data, std::size_t n);

 private:
  enum State : std::uint8_t { kStart, kType, kRecord };

  // A record that cannot be read, told as a checksum error; nonzero stops the load.
  int BadRecord();
  int RecordByte(IDataArea& area, std::uint8_t value);
  int EndRecord();

  State state_ = kStart;
  std::uint8_t type_ = 0;
  std::uint8_t length_ = 0;
  std::uint32_t address_ = 0;
  std::uint8_t addressBytes_ = 0;
  unsigned digits_ = 0;       // digits read after the type
  std::uint8_t sum_ = 0;
  std::uint8_t high_ = 0;     // the digit before this one
  SpanCache cache_;
};
