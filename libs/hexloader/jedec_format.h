#pragma once
// JEDEC fuse files, one buffer byte per fuse: fuse lists (L), the default fuse value (F) and the
// transmission checksum after ETX. Problems are told with code 0; loading never stops for them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "libs/hexloader/file_op.h"

class HEXLOADER_API CJed : public CFileOP {
 public:
  CJed() { init(); }

 protected:
  int Load_aux(IDataArea& area, const unsigned char* piece, unsigned long length, unsigned long reserved) override;
  int Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long reserved) override;
  void init() override;

  // Bytes written: length, or 0 when the write failed.
  std::size_t WriteFile(fb::IByteSink& file, const char* text, std::size_t length);

 private:
  enum State : std::uint8_t { kHeader, kField, kFuseNumber, kFuses, kRun, kDefault, kSkip, kChecksum, kDone };

  // The 16-bit sum of the characters, each taken as a signed byte.
  static std::uint16_t SUM(const std::string& text);
  void Tell();
  void Character(IDataArea& area, unsigned char c);

  State state_ = kHeader;
  std::uint8_t default_ = 0;
  std::uint32_t fuse_ = 0;     // first fuse of the current L field
  std::uint32_t index_ = 0;    // fuses stored of it; digits read of the transmission checksum
  std::uint16_t sum_ = 0;
  std::uint16_t checksum_ = 0; // transmission checksum read
  SpanCache cache_;
};
