#pragma once
// The format interface and its common base: loading reads the file in pieces and hands each to
// the format's reader, a byte state machine that keeps its place between pieces; saving hands
// the format's writer a file that replaces the old one only once everything is written.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_sink.h"
#include "libs/hexloader/data_area.h"
#include "libs/hexloader/hexloader_api.h"

// Told of progress and of problems in a file: (code, a, b). Where the code's answer is looked
// at, nonzero stops the load.
typedef int (*NOTIFY_FUN)(int code, unsigned long a, unsigned long b);

class HEXLOADER_API IFileOP {
 public:
  // Results are 1 for success, 0 for failure. The number is accepted and not used.
  virtual int Load(IDataArea& area, unsigned long reserved, const std::string& path) = 0;
  virtual int Save(IDataArea& area, unsigned long reserved, const std::string& path) = 0;
  // Returns the callback it replaces.
  virtual NOTIFY_FUN SetNotifyFun(NOTIFY_FUN fun) = 0;
  virtual short GetSecurity() = 0;
  virtual void GetComment(char* out, int size);
  virtual int GetLength();
  virtual void SetSecurity(short security);
  virtual void SetFuses(unsigned long fuses);
  virtual void SetName(const std::string& name);
  virtual void SetCreater(const std::string& creator);
  virtual ~IFileOP();

  // 0 POF, 1 Intel HEX, 2 S-record, 3 JEDEC; null for any other type.
  static IFileOP* Create(int type);
};

class HEXLOADER_API CFileOP : public IFileOP {
 public:
  CFileOP() = default;
  CFileOP(const CFileOP&) = delete;
  CFileOP& operator=(const CFileOP&) = delete;

  int Load(IDataArea& area, unsigned long reserved, const std::string& path) override;
  int Save(IDataArea& area, unsigned long reserved, const std::string& path) override;
  NOTIFY_FUN SetNotifyFun(NOTIFY_FUN fun) override;
  short GetSecurity() override { return 0; }
  ~CFileOP() override;

 protected:
  // The reader, once per piece: 0 to go on, nonzero to stop with failure.
  virtual int Load_aux(IDataArea& area, const unsigned char* piece, unsigned long length, unsigned long reserved);
  // The writer: 0 for success, also for every write.
  virtual int Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long reserved);
  // Once at the start of every load.
  virtual void init() {}
  // Once after the last piece: nonzero when the file ended where the format cannot end.
  virtual int finish() { return 0; }

  int Notify(int code, unsigned long a, unsigned long b);
  static unsigned long GetGranularity() { return 0x10000; }
  static short Reverse(short v);
  static unsigned short Reverse(unsigned short v);
  static int Reverse(int v);
  static unsigned int Reverse(unsigned int v);
  // A hexadecimal digit's value, unchecked: other characters give numbers that mean nothing.
  static unsigned char ASC2HEX(char c);
  // What the area holds at address (below 2^32).
  static AddressSpan Lookup(IDataArea& area, unsigned long address) { return area.Locate(address); }

  // Remembers the span of the last address asked for, so runs of bytes in one block or one gap
  // need no further lookup. Reset it whenever the area may have changed (after a callback).
  class SpanCache {
   public:
    void Reset() { span_ = AddressSpan{}; }
    // The byte at address, or null when no block holds it.
    unsigned char* At(IDataArea& area, std::uint64_t address) {
      if (area_ != &area || address < span_.begin || address >= span_.end) Fill(area, address);
      return span_.data ? span_.data + (address - span_.begin) : nullptr;
    }
    // The span of the last address asked for.
    const AddressSpan& Span() const { return span_; }
    // Copies the bytes from address up to limit or to the first gap, whichever comes first, and
    // returns how many; at a gap, Span() is that gap.
    std::size_t Copy(IDataArea& area, std::uint64_t address, std::uint64_t limit, std::uint8_t* out);

   private:
    void Fill(IDataArea& area, std::uint64_t address);
    IDataArea* area_ = nullptr;
    AddressSpan span_;
  };

 private:
  NOTIFY_FUN notify_ = nullptr;
  unsigned long left_ = 0;      // bytes of the file still to be read
  unsigned long position_ = 0;  // file position of the next piece
};
