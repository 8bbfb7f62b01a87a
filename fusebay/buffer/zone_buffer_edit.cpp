// Editing services of the zone buffer: the serial-number increment, undo and redo of typed
// bytes, clipboard text, pattern search and placing the caret.

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "fusebay/buffer/byte_kernels.h"
#include "fusebay/buffer/clipboard_text.h"
#include "fusebay/buffer/serial_number.h"
#include "fusebay/buffer/zone_buffer.h"

namespace fb {
namespace {

// Saturates instead of wrapping, so a carry too large for int stays positive and still reaches the
// next unit.
int ClampCarry(std::int64_t carry) {
  return static_cast<int>(std::clamp<std::int64_t>(carry, INT_MIN, INT_MAX));
}

// The carry out of a word unit of a zone initBits wide: a high byte beyond the word's width
// overflows the word even though the mask hides it.
int WordCarry(const SnWord& r, std::uint32_t initBits) {
  // The largest high byte the word's width allows: 14 bits give (1 << 6) - 1 = 0x3F, so a high
  // byte of 0x40 carries 1 into the next word. At 8 bits or fewer, any non-zero high byte
  // overflows.
  const unsigned limit = initBits <= 8 ? 0u : initBits >= 16 ? 0xFFu : (1u << (initBits - 8)) - 1;
  return r.hi > limit ? 1 : ClampCarry(r.carry);
}

}  // namespace

// ---- serial-number increment -------------------------------------------------------------------

bool CZoneBuffer::Increase() {
  std::vector<std::uint8_t> next;
  std::vector<SnUnit> touched;
  // The whole step is worked out on a copy first, so a refused step leaves the buffer as it was.
  if (!StepNumber(next, touched)) return false;
  const int nZ = static_cast<int>(inc_.Zone);
  const NumberWrite step(*this);
  // Observers called by the writes below find GetReadOnly false; locked_ keeps its value, and the
  // forced SetData passes it.
  const bool savedReadOnly = readOnly_;
  readOnly_ = false;
  // Unit by unit, in the order the carry runs: each change is told as it is made.
  for (const SnUnit& unit : touched)
    static_cast<void>(SetData(nZ, unit.offset, unit.length, next.data() + unit.at, true));
  readOnly_ = savedReadOnly;
  return true;
}

bool CZoneBuffer::NextNumber(std::vector<std::uint8_t>& area) const {
  std::vector<SnUnit> touched;
  return StepNumber(area, touched);
}

bool CZoneBuffer::NextNumberAfter(std::vector<std::uint8_t>& number) const {
  std::vector<SnUnit> touched;
  // With held set, number is the input as well as the result; its length must equal the area's.
  return StepNumber(number, touched, true);
}

// Changes only the two vectors, which lets Increase write the result while NextNumber and
// NextNumberAfter just look ahead. Every false return comes before the first change to area.
bool CZoneBuffer::StepNumber(std::vector<std::uint8_t>& area, std::vector<SnUnit>& touched, bool held) const {
  if (!incOn_) return false;
  const tgINCStruct& inc = inc_;
  const Zone& z = zones_[inc.Zone];
  const bool word = z.word();
  // The zone may have been redefined since the area was set.
  const std::optional<SnAreaPlace> place = SnAreaPlaceIn(inc, z.option.InitAdr, word, z.size);
  if (!place) return false;
  if (!held)
    area.assign(z.data.get() + place->offset, z.data.get() + place->offset + place->length);
  else if (area.size() != place->length)
    return false;

  const SnMode mode = SnModeOf(inc);
  // Both ends belong to the area: 0x10 to 0x13 is 4 units, each a word in a word zone and a byte
  // otherwise.
  const std::int64_t units = static_cast<std::int64_t>(inc.EndAdr) - inc.BgnAdr + 1;
  const std::uint8_t mask = WordMask(z);
  // The step enters as the carry into the first unit, so one addition serves both the step and the
  // carries after it.
  std::int64_t carry = inc.Step;
  // The first unit takes the step whatever its sign; a carry below 1 stops after it.
  for (std::int64_t i = 0; i < units && (i == 0 || carry >= 1); ++i) {
    // FromHigh puts the lowest-order unit at the highest address: 4 units are taken as 3, 2, 1, 0.
    const std::int64_t unit = inc.FromHigh ? units - 1 - i : i;
    if (!word || inc.IgnoreHighByte) {
      // Words lie high byte first, so with the high byte ignored, unit 1 is the single byte at
      // index 3.
      const auto at = static_cast<std::uint32_t>(word ? 2 * unit + 1 : unit);
      const SnByte r = SnAddToByte(mode, area[at], carry);
      area[at] = r.value;
      carry = ClampCarry(r.carry);
      touched.push_back({at, place->offset + at, 1});
      continue;
    }
    const auto at = static_cast<std::uint32_t>(2 * unit);
    const SnWord r = SnAddToWord(mode, area[at], area[at + 1], carry);
    // Masked here as a store would mask it, so the number foretold equals the bytes Increase
    // leaves in the zone. WordCarry below still needs the unmasked r.hi.
    area[at] = r.hi & mask;
    area[at + 1] = r.lo;
    carry = WordCarry(r, z.option.InitBits);
    touched.push_back({at, place->offset + at, 2});
  }
  // A carry left over after the last unit is dropped: the number rolls over and the step still
  // counts as done.
  return true;
}

// 0 means either no carry or an address that could not be read or written; the caller cannot tell
// them apart.
int CZoneBuffer::IncreaseAByte(std::int64_t byteAddress, int carryIn) {
  const int nZ = static_cast<int>(inc_.Zone);
  const std::int64_t offset = byteAddress - zones_[nZ].option.InitAdr;
  std::uint8_t byte;
  // Checked in 64 bits before narrowing, since a wrapped offset could land on a valid byte.
  if (offset < 0 || offset > UINT32_MAX || !GetData(nZ, static_cast<std::uint32_t>(offset), 1, &byte))
    return 0;
  const SnByte r = SnAddToByte(SnModeOf(inc_), byte, carryIn);
  if (!SetData(nZ, static_cast<std::uint32_t>(offset), 1, &r.value, true)) return 0;
  return ClampCarry(r.carry);
}

int CZoneBuffer::IncreaseAWord(std::int64_t byteAddress, int carryIn) {
  const int nZ = static_cast<int>(inc_.Zone);
  const std::int64_t offset = byteAddress - zones_[nZ].option.InitAdr;
  std::uint8_t pair[2];
  if (offset < 0 || offset > UINT32_MAX || !GetData(nZ, static_cast<std::uint32_t>(offset), 2, pair))
    return 0;
  const SnWord r = SnAddToWord(SnModeOf(inc_), pair[0], pair[1], carryIn);
  // Read before the write: an observer of the write may redefine the zone.
  const std::uint32_t bits = zones_[nZ].option.InitBits;
  const std::uint8_t newPair[2] = {r.hi, r.lo};
  if (!SetData(nZ, static_cast<std::uint32_t>(offset), 2, newPair, true)) return 0;
  // Judged on the unmasked high byte, because the stored one has already lost its overflow bits.
  return WordCarry(r, bits);
}

// ---- undo and redo -----------------------------------------------------------------------------

bool CZoneBuffer::AppendData(std::uint32_t offset) {
  const int nZ = caret_.zone;
  if (offset >= zones_[nZ].size) return false;
  // At the limit the oldest record makes room, and the count drops with it so that it still marks
  // the same place in the log.
  if (undoLength_ == kUndoLimit) {
    undo_.pop_front();
    undoLength_ = kUndoLimit - 1;
  }
  // A new record discards everything that could have been redone.
  undo_.resize(undoLength_);
  // Holds the byte and caret as they are before typing, so it must run ahead of TypeData.
  undo_.push_back({nZ, offset, caret_, zones_[nZ].data[offset]});
  ++undoLength_;
  return true;
}

// Swapping makes one record serve both directions: with 5A typed over FF it holds FF; undo puts FF
// back and keeps 5A for redo.
bool CZoneBuffer::SwapUndoRecord(UndoRecord& rec) {
  Zone& z = zones_[rec.zone];
  if (rec.offset >= z.size) return false;
  // Written directly, because SetData would empty the log this record lives in.
  std::swap(z.data[rec.offset], rec.saved);
  SetCaret(rec.caret);
  Notify(ViewChange::CaretMoved);
  // The checksum, the configuration shown and the form follow the byte put back; a typed byte
  // undone is typing too.
  const NumberWrite typed(*this);
  OnProtectedChange.Fire(rec.zone, rec.offset);
  return true;
}

bool CZoneBuffer::UndoData() {
  if (Blocked() || undoLength_ == 0 || undo_.empty()) return false;
  // undoLength_ splits the log: records below it can be undone, the rest redone. With 3 records,
  // undo swaps record 2 and leaves 2; redo swaps record 2 again and returns to 3.
  --undoLength_;
  return SwapUndoRecord(undo_[undoLength_]);
}

bool CZoneBuffer::RedoData() {
  if (undoLength_ >= UndoMark()) {
    undoLength_ = UndoMark();
    return false;
  }
  if (Blocked()) return false;
  return SwapUndoRecord(undo_[undoLength_++]);
}

void CZoneBuffer::UndoZero() {
  undo_.clear();
  undoLength_ = 0;
}

// ---- clipboard ----------------------------------------------------------------------------------

bool CZoneBuffer::Copy(std::string& text) {
  Notify(ViewChange::Repaint);
  const tgSelectPoint& p = selection_.anchor;
  const tgSelectPoint& q = selection_.end;
  if (p.SamePoint(q)) return false;
  const int nZ = caret_.zone;
  if (p.zone != nZ || q.zone != nZ) return false;
  // The anchor may lie after the end. Both ends are copied: offsets 4 and 7 give 4 bytes.
  const std::int64_t lo = std::min(p.offset, q.offset), hi = std::max(p.offset, q.offset);
  if (lo < 0 || hi >= zones_[nZ].size) return false;
  const Zone& z = zones_[nZ];
  text = ConvertByteToChar(z.data.get() + lo, static_cast<std::size_t>(hi - lo + 1));
  return true;
}

bool CZoneBuffer::ConvertStrToArray(const std::string& text) {
  std::vector<std::uint8_t> values = ParseClipboardText(text);
  Notify(ViewChange::Repaint);
  const int nZ = caret_.zone;
  const std::uint32_t at = caret_.offset;
  // With the caret at 0xFE in a zone of 0x100 bytes the room is 2, so the rest of a longer text is
  // dropped.
  const std::uint32_t room = at <= zones_[nZ].size ? zones_[nZ].size - at : 0;
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(values.size(), room));
  // Pasted bytes are the user's own, as typed ones are: a serial number pasted is the next number.
  const NumberWrite pasted(*this);
  return SetData(nZ, at, n, values.data(), false);
}

// ---- find and positions -------------------------------------------------------------------------

bool CZoneBuffer::HidesAny(int zone, std::uint64_t offset, std::uint64_t length) const {
  if (!locked_ || length == 0) return false;
  return std::any_of(hidden_.begin(), hidden_.end(), [&](const HiddenStretch& s) {
    // Two half-open ranges overlap: a stretch at 0x10 of length 4 is touched by byte 0x13 but not
    // by 0x14. The sums are 64-bit so that an end cannot wrap.
    return s.zone == zone && s.length > 0 && offset < std::uint64_t{s.offset} + s.length && s.offset < offset + length;
  });
}

bool CZoneBuffer::FindFrom(unsigned nZ, std::uint64_t from, const std::uint8_t* pattern, int len) {
  if (nZ >= static_cast<unsigned>(kZoneCount) || len <= 0 || !pattern) return false;
  const Zone& z = zones_[nZ];
  // A match that takes in a hidden byte would confirm a guess of it: it is no match.
  for (;;) {
    // The first test keeps the subtraction from wrapping, as from can be one past the last byte or
    // beyond.
    if (from > z.size || static_cast<std::uint64_t>(len) > z.size - from) return false;
    const std::size_t rest = z.size - from;
    const std::size_t hit = bytes::Find(z.data.get() + from, rest, pattern, static_cast<std::size_t>(len));
    if (hit == rest) return false;
    if (!HidesAny(static_cast<int>(nZ), from + hit, static_cast<std::uint64_t>(len))) {
      SetSelectBlock(nZ, static_cast<std::uint32_t>(from + hit), static_cast<std::uint32_t>(len));
      return true;
    }
    // Moves on by one byte, not by the pattern's length, so a match overlapping the hidden one is
    // still found.
    from += hit + 1;
  }
}

bool CZoneBuffer::FindHexData(unsigned nZ, const std::uint8_t* pattern, int len) {
  return FindFrom(nZ, 0, pattern, len);
}

bool CZoneBuffer::FindHexNext(unsigned nZ, const std::uint8_t* pattern, int len) {
  // A match puts the caret on its first byte, so repeated calls walk from match to match. The
  // search does not wrap round to the zone's start.
  return FindFrom(nZ, std::uint64_t{caret_.offset} + 1, pattern, len);
}

void CZoneBuffer::SetSelectBlock(unsigned nZ, std::uint32_t offset, std::uint32_t len) {
  if (nZ >= static_cast<unsigned>(kZoneCount)) return;
  const int zone = static_cast<int>(nZ);
  const std::uint32_t size = zones_[zone].size;
  offset = std::min(offset, size);
  // The end point is inclusive: offset 0x20 with length 4 ends at 0x23, and length 0 counts as 1.
  const std::uint64_t last = std::min<std::uint64_t>(std::uint64_t{offset} + std::max(len, 1u) - 1, size);
  SetCaret({zone, offset, HS_Hex, 1, true});
  selection_.anchor = {zone, offset, HS_Hex, 1};
  selection_.end = {zone, static_cast<std::int64_t>(last), HS_Hex, 1};
  Notify(ViewChange::ScrollToCaret);
}

void CZoneBuffer::MakeVisible(unsigned nZ, std::uint32_t byteAddress) {
  if (nZ >= static_cast<unsigned>(kZoneCount)) return;
  const Zone& z = zones_[nZ];
  if (byteAddress < z.option.InitAdr || z.size == 0) return;
  // An address past the end goes to the last byte; the empty zone was turned away above because
  // size - 1 would wrap.
  const std::uint32_t offset = std::min(byteAddress - z.option.InitAdr, z.size - 1);
  SetCaret({static_cast<int>(nZ), offset, HS_Hex, 1, true});
  Notify(ViewChange::ScrollToCaret);
}

void CZoneBuffer::GetSelectRegion(int& nZ, std::uint32_t& lowAdr, std::uint32_t& highAdr) const {
  nZ = caret_.zone;
  const Zone& z = zones_[nZ];
  // Rounded up to whole rows: 20 bytes at 16 per row make 2 rows, so a point in the blank tail of
  // the last row still has an address.
  const std::uint64_t rows = (std::uint64_t{z.size} + z.option.BytesPerRow - 1) / z.option.BytesPerRow;
  const std::int64_t dataRowsEnd = static_cast<std::int64_t>(rows * z.option.BytesPerRow);
  auto address = [&](const tgSelectPoint& p) -> std::uint32_t {
    if (p.zone != nZ || p.offset < 0 || p.offset >= dataRowsEnd) return 0;
    return static_cast<std::uint32_t>(z.option.InitAdr + p.offset);
  };
  const std::uint32_t a = address(selection_.anchor), b = address(selection_.end);
  // A point off the data rows counts as 0, so lowAdr is 0 as soon as one of the two is off them.
  lowAdr = std::min(a, b);
  highAdr = std::max(a, b);
}

}  // namespace fb
