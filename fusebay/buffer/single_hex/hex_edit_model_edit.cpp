// The editing services of the single-buffer model: undo log, clipboard text, cut, search and the
// increment area.

#include <algorithm>

#include "fusebay/buffer/clipboard_text.h"
#include "fusebay/buffer/single_hex/hex_edit_model.h"

namespace fb {

// ---- undo log --------------------------------------------------------------------------------

void CHexEditModel::MovePrior() {
  if (undoPos_ == 0 && redoLimit_ == 0) return;
  // The oldest record sits at logStart_, so moving the start drops it. Both counters fall with it
  // because they count from that start.
  logStart_ = (logStart_ + 1) % kUndoDepth;
  undoPos_ = std::max(undoPos_ - 1, 0);
  redoLimit_ = std::max(redoLimit_ - 1, 0);
}

// Must run before the byte is changed, since it records the value the cell holds now. It leaves
// the cell's edit count and colour to the caller.
void CHexEditModel::AppendData(std::int64_t cell, int kind) {
  const tgHexCell* c = Cell(cell);
  if (!c) return;
  // With 10000 records in force and logStart_ 0, this moves the start to 1 and undoPos_ to 9999,
  // so the new record lands in slot (1 + 9999) % 10000 = 0, the one just freed.
  if (undoPos_ >= kUndoDepth) MovePrior();
  log_[static_cast<std::size_t>((logStart_ + undoPos_) % kUndoDepth)] = {static_cast<std::int32_t>(cell), c->value, kind};
  // A new edit cuts off whatever could still have been redone.
  redoLimit_ = ++undoPos_;
}

std::optional<CHexEditModel::UndoRecord> CHexEditModel::UndoStep() {
  if (undoPos_ == 0) return std::nullopt;
  UndoRecord& rec = log_[static_cast<std::size_t>((logStart_ + undoPos_ - 1) % kUndoDepth)];
  tgHexCell* c = MutableCell(rec.cell);
  if (!c) return std::nullopt;
  --undoPos_;
  // The swap leaves the undone byte in the record, so RedoStep can put it back with the same
  // exchange.
  std::swap(rec.value, c->value);
  // A byte typed over twice keeps the modified colour after the first undo and gets the data
  // colour back at the second.
  if (--c->editCount == 0) c->colour = dataColour_;
  return rec;
}

std::optional<CHexEditModel::UndoRecord> CHexEditModel::RedoStep() {
  if (undoPos_ >= redoLimit_) {
    undoPos_ = redoLimit_;
    return std::nullopt;
  }
  // The record at undoPos_ is the one last undone; UndoStep reads one place lower because it has
  // not yet moved the position.
  UndoRecord& rec = log_[static_cast<std::size_t>((logStart_ + undoPos_) % kUndoDepth)];
  tgHexCell* c = MutableCell(rec.cell);
  if (!c) return std::nullopt;
  std::swap(rec.value, c->value);
  if (++c->editCount != 0) c->colour = modifiedColour_;
  ++undoPos_;
  return rec;
}

// ---- copy, paste, cut ------------------------------------------------------------------------

std::optional<std::string> CHexEditModel::CopyText() {
  Repaint();
  // Positions are compared in all their fields, so two that differ just in area or half are not
  // empty and copy the single cell they share.
  if (SelectionEmpty()) return std::nullopt;
  const std::int64_t a = CellOf(anchor), e = CellOf(selEnd);
  const std::int64_t lo = std::min(a, e), hi = std::max(a, e);
  if (lo < 0 || hi >= total_) return std::nullopt;
  for (std::int64_t c = lo; c <= hi; ++c)
    if (cells_[static_cast<std::size_t>(c)].blocked) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(hi - lo + 1));
  // GetData expects a device address, so bgnAdr_ is added back to the cell.
  if (!GetData(lo + bgnAdr_, hi - lo + 1, bytes.data())) return std::nullopt;
  return ConvertByteToChar(bytes.data(), bytes.size());
}

bool CHexEditModel::ConvertStrToArray(std::string_view text) {
  const std::vector<std::uint8_t> values = ParseClipboardText(text);
  Repaint();
  const std::int64_t f = CellOf(focus);
  if (f < 0 || f >= total_) return false;
  // Only a blocked cell cuts a paste short; one that runs past the end is refused whole.
  const std::int64_t n = static_cast<std::int64_t>(values.size());
  // k counts the bytes that can be written before the text ends, the cells end or a blocked cell
  // stands in the way.
  std::int64_t k = 0;
  while (k < n && f + k < total_ && !cells_[static_cast<std::size_t>(f + k)].blocked) ++k;
  // With Total 4146 and the focus on cell 4144, three values stop at k = 2 with f + k = 4146, and
  // nothing is written.
  if (k < n && f + k == total_) return false;
  // SetData applies Writable as well, so a paste running from the main data into the gap is
  // refused whole. k is 0 when the text has no values or the focus cell is blocked.
  return k > 0 && SetData(f + bgnAdr_, k, values.data(), modifiedColour_);
}

std::optional<std::string> CHexEditModel::CutText() {
  Repaint();
  if (SelectionEmpty()) return std::nullopt;
  const std::int64_t a = CellOf(anchor), e = CellOf(selEnd);
  const std::int64_t lo = std::min(a, e), hi = std::max(a, e);
  if (lo < 0 || hi >= m_) return std::nullopt;  // only main data moves
  // The text is taken before any cell moves; a blocked cell in the selection ends the cut here
  // with the data untouched.
  std::optional<std::string> text = CopyText();
  if (!text) return std::nullopt;
  const std::int64_t n = hi - lo + 1;
  // Going upwards reads each source cell before it is overwritten. With M 10 and cells 2 to 4 cut,
  // cells 2 to 6 take 5 to 9, and 7 to 9 are blanked below. Colour, edit count and protection
  // travel with the byte.
  for (std::int64_t j = lo; j < m_ - n; ++j) {
    tgHexCell& to = cells_[static_cast<std::size_t>(j)];
    const bool blocked = to.blocked;  // blocked marks keep their places
    to = cells_[static_cast<std::size_t>(j + n)];
    to.blocked = blocked;
  }
  for (std::int64_t j = m_ - n; j < m_; ++j) {
    tgHexCell& c = cells_[static_cast<std::size_t>(j)];
    const bool blocked = c.blocked;
    c = tgHexCell{};
    c.colour = dataColour_;
    c.blocked = blocked;
  }
  return text;
}

// ---- search ----------------------------------------------------------------------------------

std::optional<std::int64_t> CHexEditModel::FindByte(std::int64_t from) const {
  // The search includes the cell at from and does not wrap round.
  for (std::int64_t c = std::max<std::int64_t>(from, 0); c < m_; ++c)
    if (cells_[static_cast<std::size_t>(c)].value == searchByte_) return c;
  return std::nullopt;
}

// The copy is a snapshot: later edits stay unseen by FindText until it is taken again.
void CHexEditModel::TakeSearchCopy() {
  std::string copy(static_cast<std::size_t>(m_), '\0');
  for (std::int64_t c = 0; c < m_; ++c) {
    const std::uint8_t v = cells_[static_cast<std::size_t>(c)].value;
    copy[static_cast<std::size_t>(c)] = static_cast<char>(v == 0 ? 1 : v);
  }
  searchCopy_ = std::move(copy);
}

std::optional<std::int64_t> CHexEditModel::FindText(std::string_view text, std::int64_t from) const {
  text = text.substr(0, text.find('\0'));  // the text ends at its first NUL, as typed text does
  if (!searchCopy_ || text.empty() || from < 0 || from >= static_cast<std::int64_t>(searchCopy_->size()))
    return std::nullopt;
  // The copy has one character per main cell, so the position found is already a cell number.
  const std::size_t at = searchCopy_->find(text, static_cast<std::size_t>(from));
  if (at == std::string::npos) return std::nullopt;
  return static_cast<std::int64_t>(at);
}

// ---- increment area --------------------------------------------------------------------------

namespace {

std::uint64_t Power(std::uint64_t base, int n) {
  std::uint64_t v = 1;
  while (n-- > 0) v *= base;
  return v;
}

// Value byte k of v (0 the most significant unless little-endian).
std::uint8_t EncodeByte(const HexIncArea& area, std::uint64_t v, int k) {
  // Two big-endian bytes of 0x1234 give byte 0 significance 1, hence 0x12; little-endian gives it
  // significance 0, hence 0x34.
  const int significance = area.littleEndian ? k : area.bytes - 1 - k;
  if (area.binary) return static_cast<std::uint8_t>(v >> (8 * significance));
  // In BCD each byte holds two decimal digits: byte 0 of 1234 is 1234 / 100 % 100 = 12, stored as
  // 0x12. Digits beyond the area's bytes are dropped.
  return static_cast<std::uint8_t>(CHexEditModel::ConvertDecToHexStyle(static_cast<int>(v / Power(100, significance) % 100)));
}

std::uint64_t Decode(const HexIncArea& area, const std::vector<std::uint8_t>& span) {
  std::uint64_t v = 0;
  for (int s = area.bytes - 1; s >= 0; --s) {  // most significant first
    const int k = area.littleEndian ? s : area.bytes - 1 - s;
    const std::uint8_t b = span[static_cast<std::size_t>(area.ValueCell(k) - area.first)];
    if (area.binary) {
      v = v * 256 + b;
    } else {
      // A half byte above 9 is no decimal digit and counts as 9, so 0xAF reads as 99.
      v = v * 100 + std::min(b >> 4, 9) * 10 + std::min(b & 15, 9);
    }
  }
  return v;
}

}  // namespace

bool CHexEditModel::SetIncArea(std::int64_t adr, int len, std::uint32_t init, bool binary, bool littleEndian,
                               bool word) {
  const std::int64_t s = adr - bgnAdr_;
  if (s < 0) return false;
  Repaint();
  if (InGap(s) || s >= total_ || s + len > total_ || len < 1) return false;
  HexIncArea area;
  // In word style an address names a word of two cells, so address 8 starts at cell 16.
  area.first = wordStyle_ ? 2 * s : s;
  area.bytes = std::min(len, 4);
  area.binary = binary;
  area.littleEndian = littleEndian;
  area.word = word;
  // In word style the area's cells lie further on than the address: they must be writable too.
  if (!Writable(area.first, area.Span())) return false;
  std::vector<std::uint8_t> span(static_cast<std::size_t>(area.Span()));
  // The present bytes are read first so that, with word set, the cells between the value bytes are
  // written back unchanged. Two value bytes then span four cells and occupy offsets 1 and 3.
  for (std::size_t i = 0; i < span.size(); ++i) span[i] = cells_[static_cast<std::size_t>(area.first) + i].value;
  for (int k = 0; k < area.bytes; ++k) {
    std::uint8_t v = 0;
    // All ones asks for the highest value in every byte, so the first AreaIncrease wraps to 0.
    // Encoded as plain BCD it would give 94967295 in four bytes.
    if (init == 0xFFFFFFFFu) {
      v = binary ? 0xFF : 0x99;
    } else {
      v = EncodeByte(area, init, k);
    }
    span[static_cast<std::size_t>(area.ValueCell(k) - area.first)] = v;
  }
  if (!SetData(area.first + bgnAdr_, area.Span(), span.data(), modifiedColour_)) return false;
  // Stored after the write has succeeded; a refused call keeps the previous area.
  inc_ = area;
  return true;
}

bool CHexEditModel::AreaIncrease() {
  Repaint();
  // The sizes may have changed since SetIncArea, so the span is checked again before cells are
  // read.
  if (inc_.bytes <= 0 || inc_.first < 0 || inc_.first + inc_.Span() > total_) return false;
  std::vector<std::uint8_t> span(static_cast<std::size_t>(inc_.Span()));
  for (std::size_t i = 0; i < span.size(); ++i) span[i] = cells_[static_cast<std::size_t>(inc_.first) + i].value;
  const std::uint64_t top = Power(inc_.binary ? 256 : 100, inc_.bytes) - 1;
  std::uint64_t v = Decode(inc_, span);
  // Two BCD bytes 0x12 0x99 read as 1299 and become 0x13 0x00; 9999, the top for two bytes, goes
  // to 0.
  v = v >= top ? 0 : v + 1;
  for (int k = 0; k < inc_.bytes; ++k) span[static_cast<std::size_t>(inc_.ValueCell(k) - inc_.first)] = EncodeByte(inc_, v, k);
  return SetData(inc_.first + bgnAdr_, inc_.Span(), span.data(), modifiedColour_);
}

}  // namespace fb
