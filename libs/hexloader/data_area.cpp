/*
 * Holds blocks of bytes by 32-bit start address in a list sorted by start, and finds the block or
 * the gap an address falls in. CDataArea's operator[] merely stores the address in current_; its
 * conversions and its assignment then look that address up through Find. Find leaves a description
 * of a miss in gap_ and gapNext_, which the pointer conversion throws and Locate turns into a
 * span. As these fields and the remembered position lookup_ belong to the object, even a read
 * changes it.
 */
#include "libs/hexloader/data_area.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// Summed in 64 bits: a block at 0xFFFFFF00 of length 0x100 ends at 0x100000000, which would wrap
// to 0 in 32.
std::uint64_t EndOf(const BLOCK_tag& b) { return std::uint64_t{b.start} + b.length; }

}  // namespace

// ---- BLOCK_tag

BLOCK_tag::BLOCK_tag() : data(nullptr), start(0), length(0), mode(LOAD_MODE{}) {}

// If memory runs out, data is null while length keeps its value, so test data before using the
// block. The bytes start out unset.
BLOCK_tag::BLOCK_tag(std::uint32_t start_, std::uint32_t length_)
    : data(new (std::nothrow) unsigned char[length_]), start(start_), length(length_), mode(LOAD_MODE{}) {}

void BLOCK_tag::destory() {
  delete[] data;
  data = nullptr;
}

void BLOCK_tag::LoadMode(LOAD_MODE m) { mode = m; }

LOAD_MODE BLOCK_tag::LoadMode() const { return mode; }

// Fills the block with repeats of the pattern, cutting the last one short. With length 10 and n 3,
// whole is 9: the filled part grows from 3 to 6 to 9, then one byte is added.
int BLOCK_tag::SetInitValue(const unsigned char* pattern, int n) {
  if (!pattern || n < 1) return 0;
  if (!data) return 0;
  const std::size_t count = static_cast<std::size_t>(n);
  if (length < count) {
    std::memcpy(data, pattern, length);
    return 1;
  }
  // Whole repeats are copied from the part already filled, each copy twice the last.
  std::memcpy(data, pattern, count);
  const std::size_t whole = length - length % count;
  for (std::size_t filled = count; filled < whole;) {
    // The limit stops the last doubling at whole, and source and target do not overlap.
    const std::size_t n2 = std::min(filled, whole - filled);
    std::memcpy(data + filled, data, n2);
    filled += n2;
  }
  std::memcpy(data + whole, pattern, length % count);
  return 1;
}

// ---- IDataArea

IDataArea::~IDataArea() = default;

IDataArea* IDataArea::Create() { return new (std::nothrow) CDataArea(); }

CArea* IDataArea::CreateArea(IDataArea& area) { return new CArea(area); }

// Works through operator[] alone, which does not reveal a block's bounds, so a hit yields a span
// of one byte. For a gap the span is built from the thrown record.
AddressSpan IDataArea::Locate(unsigned long address) {
  AddressSpan span;
  try {
    span.data = static_cast<unsigned char*>((*this)[address]);
    span.begin = address;
    span.end = std::uint64_t{address} + 1;
  } catch (ExpectionBlock* gap) {
    // A prevLength of 0 means no block below, and the gap starts at 0. With a block at 0x100 of
    // length 0x10 and the next at 0x200, the span is 0x110 to 0x200.
    span.begin = gap->prevLength ? std::uint64_t{gap->prevStart} + gap->prevLength : 0;
    span.blockFollows = gap->nextLength != 0 || gap->nextStart != 0;
    span.end = span.blockFollows ? gap->nextStart : kAddressSpace;
    // A record of another make that does not frame the address: this address alone.
    if (address < span.begin || address >= span.end) {
      span.begin = address;
      span.end = std::uint64_t{address} + 1;
    }
  }
  return span;
}

// ---- CDataArea

CDataArea::CDataArea() : proxy_(CreateArea(*this)) {}

CDataArea::~CDataArea() {
  delete proxy_;
  blocks_.clear();
}

// Inserting or erasing shifts the indexes, so the remembered ones could name other blocks. A walk
// in progress ends: GetNextBlock gives 0 until GetFirstBlock is called again.
void CDataArea::Changed() {
  lookup_ = kNone;
  iteration_ = kNone;
}

int CDataArea::Add(const BLOCK_tag& block) {
  if (!block.data || EndOf(block) > kAddressSpace) return 0;
  // Finds the first block not below the new start: inserting there keeps the order, and a block
  // with the same start can be found nowhere else.
  const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), block.start,
                                   [](const BLOCK_tag& b, std::uint32_t s) { return b.start < s; });
  if (at != blocks_.end() && at->start == block.start) return 0;
  blocks_.insert(at, block);
  Changed();
  return 1;
}

// Matches by start alone; the result is 1 even when no such block is held.
int CDataArea::Remove(const BLOCK_tag& block) {
  const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), block.start,
                                   [](const BLOCK_tag& b, std::uint32_t s) { return b.start < s; });
  if (at != blocks_.end() && at->start == block.start) {
    blocks_.erase(at);
    Changed();
  }
  return 1;
}

int CDataArea::Size() { return static_cast<int>(std::min<std::size_t>(blocks_.size(), INT_MAX)); }

int CDataArea::BufferSize() {
  std::uint64_t sum = 0;
  for (const BLOCK_tag& b : blocks_) sum += b.length;
  // Two blocks of 0x60000000 bytes sum to 3221225472, more than an int holds, so INT_MAX is
  // returned.
  return static_cast<int>(std::min<std::uint64_t>(sum, INT_MAX));
}

unsigned long CDataArea::GetFirstBlock(BLOCK_tag& out) {
  if (blocks_.empty()) {
    iteration_ = kNone;
    return 0;
  }
  iteration_ = 0;
  out = blocks_[0];
  return 1;
}

unsigned long CDataArea::GetNextBlock(BLOCK_tag& out) {
  if (iteration_ == kNone) return 0;
  if (++iteration_ >= blocks_.size()) {
    iteration_ = kNone;
    return 0;
  }
  out = blocks_[iteration_];
  return 1;
}

void CDataArea::Init(unsigned char value) {
  defaultValue_ = value;
  for (const BLOCK_tag& b : blocks_) {
    if (b.data) std::memset(b.data, value, b.length);
  }
}

CArea& CDataArea::operator[](unsigned long address) {
  // There is one current_ for the whole object, so the next [] replaces the address; use the
  // result before indexing again.
  current_ = address;
  return *proxy_;
}

std::size_t CDataArea::Find(unsigned long address) {
  const std::size_t n = blocks_.size();
  const std::uint64_t a = address;
  auto gap = [&](std::size_t next) {
    // Zeros stay where there is no neighbour on that side.
    gap_ = ExpectionBlock{static_cast<std::uint32_t>(address), 0, 0, 0, 0};
    if (next > 0) gap_.prevStart = blocks_[next - 1].start, gap_.prevLength = blocks_[next - 1].length;
    if (next < n) gap_.nextStart = blocks_[next].start, gap_.nextLength = blocks_[next].length;
    gapNext_ = next;
    // Remembers the block after the gap, so that a rising walk hits it directly. With no blocks n
    // - 1 wraps to the largest value, which the lookup_ < n test turns down.
    lookup_ = next < n ? next : n - 1;
    return kNone;
  };
  if (n == 0) return gap(0);
  // Most lookups land in the block of the last one or in the block after it.
  if (lookup_ < n && a >= blocks_[lookup_].start) {
    if (a < EndOf(blocks_[lookup_])) return lookup_;
    const std::size_t next = lookup_ + 1;
    if (next == n) return gap(n);
    if (a < blocks_[next].start) return gap(next);
    if (a < EndOf(blocks_[next])) return lookup_ = next;
  }
  const auto above = std::upper_bound(blocks_.begin(), blocks_.end(), a,
                                      [](std::uint64_t v, const BLOCK_tag& b) { return v < b.start; });
  // next is the first block starting above the address, so just the one before it can hold it.
  // With blocks at 0x100 (length 0x10) and 0x200, next is 1 for both 0x108 and 0x150; the first
  // lies in block 0, the second in the gap.
  const auto next = static_cast<std::size_t>(above - blocks_.begin());
  if (next > 0 && a < EndOf(blocks_[next - 1])) return lookup_ = next - 1;
  return gap(next);
}

AddressSpan CDataArea::Locate(unsigned long address) {
  AddressSpan span;
  const std::size_t i = Find(address);
  if (i != kNone) {
    const BLOCK_tag& b = blocks_[i];
    // data belongs to span.begin, the start of the block, so the byte wanted is at address -
    // begin.
    span.data = b.data;
    span.begin = b.start;
    span.end = EndOf(b);
    return span;
  }
  span.begin = gapNext_ > 0 ? EndOf(blocks_[gapNext_ - 1]) : 0;
  span.blockFollows = gapNext_ < blocks_.size();
  span.end = span.blockFollows ? std::uint64_t{blocks_[gapNext_].start} : kAddressSpace;
  // Past 2^32 nothing is held; the span still frames the address.
  if (std::uint64_t{address} >= span.end) span.end = std::uint64_t{address} + 1;
  return span;
}

CDataArea::operator unsigned char*() {
  const std::size_t i = Find(current_);
  // The thrown pointer is to a member: the catcher must not delete it, and the next miss
  // overwrites it.
  if (i == kNone) throw &gap_;
  return blocks_[i].data + (current_ - blocks_[i].start);
}

unsigned char& CDataArea::operator=(unsigned char value) {
  const std::size_t i = Find(current_);
  if (i == kNone) {
    // A write into a gap does not throw; the value lands in spare_ and the blocks stay as they
    // are.
    spare_ = value;
    return spare_;
  }
  unsigned char& byte = blocks_[i].data[current_ - blocks_[i].start];
  byte = value;
  return byte;
}

// Reads through the pointer conversion, so an address in a gap throws here too.
CDataArea::operator unsigned char() { return *static_cast<unsigned char*>(*this); }
