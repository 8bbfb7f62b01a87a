#pragma once
// The sparse block buffer: blocks of bytes at 32-bit start addresses, kept in address order, read
// and written a byte at a time through a proxy. Reading an address that no block holds throws a
// pointer to the area's gap record; storing there stores nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/hexloader/hexloader_api.h"

// Carried with a block for its owner; the library never looks at it.
enum LOAD_MODE : std::uint32_t {};

// A plain record, copied by value: copies share the bytes, and exactly one holder calls destory.
struct HEXLOADER_API BLOCK_tag {
  unsigned char* data;
  std::uint32_t start;
  std::uint32_t length;
  LOAD_MODE mode;

  BLOCK_tag();
  // Allocates length bytes, not initialised; data stays null when that fails.
  BLOCK_tag(std::uint32_t start, std::uint32_t length);

  void destory();
  void LoadMode(LOAD_MODE m);
  LOAD_MODE LoadMode() const;
  // Byte i of the block becomes pattern[i mod n]. 0 for a missing or empty pattern.
  int SetInitValue(const unsigned char* pattern, int n);
};

// Where a lookup found no block: the address and the blocks on either side (0, 0 for none).
struct HEXLOADER_API ExpectionBlock {
  std::uint32_t address;
  std::uint32_t prevStart;
  std::uint32_t prevLength;
  std::uint32_t nextStart;
  std::uint32_t nextLength;
};

// What a run of addresses holds, as the readers and writers see it: a whole block, or a whole
// gap between blocks (up to 2^32 when no block follows).
struct AddressSpan {
  unsigned char* data = nullptr;  // the byte at begin; null for a gap
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool blockFollows = false;  // a gap with a block above it
};

class CArea;
class CFileOP;

class HEXLOADER_API IDataArea {
 public:
  IDataArea() = default;
  IDataArea(const IDataArea&) = delete;
  IDataArea& operator=(const IDataArea&) = delete;

  virtual ~IDataArea();
  virtual int Add(const BLOCK_tag& block) = 0;
  virtual int Remove(const BLOCK_tag& block) = 0;
  virtual int Size() = 0;
  virtual int BufferSize() = 0;
  virtual unsigned long GetFirstBlock(BLOCK_tag& out) = 0;
  virtual unsigned long GetNextBlock(BLOCK_tag& out) = 0;
  virtual void Init(unsigned char value) = 0;
  virtual void Init() = 0;
  virtual CArea& operator[](unsigned long address) = 0;

  unsigned char GetDefaultValue() const { return defaultValue_; }

  static IDataArea* Create();

 protected:
  static CArea* CreateArea(IDataArea& area);

  unsigned char defaultValue_ = 0;

 private:
  friend class CArea;
  friend class CFileOP;

  virtual operator unsigned char*() = 0;
  virtual unsigned char& operator=(unsigned char value) = 0;
  virtual operator unsigned char() = 0;
  // The span that holds address. This default asks the byte operations, for areas of other
  // makes; CDataArea answers from its block array.
  virtual AddressSpan Locate(unsigned long address);
};

// The proxy that operator[] returns: a byte of the area at its current address.
class HEXLOADER_API CArea {
 public:
  explicit CArea(IDataArea& area) : area_(area) {}
  unsigned char& operator=(unsigned char value) { return area_ = value; }
  operator unsigned char() const { return static_cast<unsigned char>(area_); }
  operator unsigned char*() const { return static_cast<unsigned char*>(area_); }

 private:
  IDataArea& area_;
};

class HEXLOADER_API CDataArea : public IDataArea {
 public:
  CDataArea();
  ~CDataArea() override;

  // 0 for a block without bytes, one that would end past 2^32, or a start already held.
  int Add(const BLOCK_tag& block) override;
  int Remove(const BLOCK_tag& block) override;
  int Size() override;
  int BufferSize() override;
  unsigned long GetFirstBlock(BLOCK_tag& out) override;
  unsigned long GetNextBlock(BLOCK_tag& out) override;
  void Init(unsigned char value) override;
  void Init() override {}
  CArea& operator[](unsigned long address) override;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  operator unsigned char*() override;
  unsigned char& operator=(unsigned char value) override;
  operator unsigned char() override;
  AddressSpan Locate(unsigned long address) override;

  // The index of the block holding address, or kNone after filling the gap record.
  std::size_t Find(unsigned long address);
  void Changed();

  unsigned char spare_ = 0;
  unsigned long current_ = 0;
  std::size_t lookup_ = kNone;
  std::size_t iteration_ = kNone;
  CArea* proxy_;
  std::vector<BLOCK_tag> blocks_;
  ExpectionBlock gap_{};
  std::size_t gapNext_ = 0;  // the block above the last gap found
};
