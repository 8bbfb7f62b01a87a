/*
 * Holds the cells of one hex buffer and keeps their number in step with the three sizes that make
 * it up: main data, gap and additional area. Some setters recompute the sizes and refill at once,
 * while a new line width waits for ApplyLayout, which takes it over and grows the cells. Range
 * operations turn a device address into a cell by subtracting bgnAdr_ and check the whole range
 * against total_ before touching anything, so cells_ must hold at least total_ entries whenever
 * they run.
 */
#include "fusebay/buffer/single_hex/hex_edit_model.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace fb {
namespace {

constexpr int kMaxBytesPerLine = 1024;
constexpr std::int64_t kMaxAdditional = CHexEditModel::kMaxCells / 4;

}  // namespace

CHexEditModel::CHexEditModel() {
  // Room for the whole default layout from the start, all of it 0xFF.
  ResizeCells(total_);
}

// ---- sizes -----------------------------------------------------------------------------------

void CHexEditModel::SetBytesPerLine(int value) {
  value = std::clamp(value, 2, kMaxBytesPerLine);
  // An odd width is rounded up, so 15 becomes 16; the upper limit is even, so rounding cannot pass
  // it.
  bytesPerLine_ = value + (value & 1);
}

void CHexEditModel::SetLastLines(int value) { lastLine_ = (value > b_ || value <= 0) ? 0 : value; }

void CHexEditModel::RecomputeSizes() {
  g_ = Gap(b_, lastLine_);
  // When the sum would pass kMaxCells the main data gives way; gap and additional area keep their
  // sizes. With 16 bytes a line and a last line of 5, the gap is 4 * 16 - 5 = 59: 11 cells finish
  // that line and 48 make three more.
  m_ = std::min(m_, kMaxCells - g_ - a_);
  total_ = m_ + g_ + a_;
}

void CHexEditModel::ResizeCells(std::int64_t count) {
  tgHexCell blank;
  blank.colour = dataColour_;
  // Cells that survive the resize keep their contents, and blank goes to new ones alone. The undo
  // log is emptied because its records name cells by index.
  cells_.resize(static_cast<std::size_t>(count), blank);
  UndoZero();
}

void CHexEditModel::ModifyDisplayMainSize(int fullLines) {
  // Whole lines that still fit beside the gap, the additional area and the last line. With 16
  // bytes a line, no last line and 2 additional cells this is (16777216 - 48 - 2) / 16 = 1048572.
  const std::int64_t room = (kMaxCells - Gap(b_, lastLine_) - a_ - lastLine_) / b_;
  fullLines_ = static_cast<int>(std::clamp<std::int64_t>(fullLines, 0, room));
  setMain_ = m_ = std::int64_t{fullLines_} * b_ + lastLine_;
  RecomputeSizes();
  ResizeCells(total_);
  // InitBuff stays silent when it resets the marks, so the repaint follows here.
  InitBuff(0xFF, true, 0xFF);
  Repaint();
}

void CHexEditModel::SetAdditionalSize(int size) {
  // Zero or a negative size falls back to 2 cells.
  a_ = size > 0 ? std::min<std::int64_t>(size, kMaxAdditional) : 2;
  RecomputeSizes();
  ResizeCells(total_);
  InitBuff(0xFF, true, 0xFF);
  title_.clear();
  for (auto& item : items_) item.clear();
  Repaint();
}

void CHexEditModel::ApplyLayout() {
  b_ = bytesPerLine_;
  // Going from 64 to 8 bytes a line with a last line of 40 would give a gap of 4 * 8 - 40 = -8.
  if (lastLine_ > b_) lastLine_ = 0;  // a last line longer than the new lines would eat the gap
  const std::int64_t before = total_;
  m_ = fixedLength_ ? std::int64_t{fullLines_} * b_ + lastLine_ : setMain_;
  RecomputeSizes();
  if (total_ != before) UndoZero();
  // Cells are added but not cut here; a surplus beyond total_ stays in the vector, out of reach of
  // the checks against total_.
  if (static_cast<std::int64_t>(cells_.size()) < total_) {
    tgHexCell blank;
    blank.colour = dataColour_;
    cells_.resize(static_cast<std::size_t>(total_), blank);
  }
}

void CHexEditModel::ResizeToLoaded(std::int64_t size) {
  // Leaves room for the largest additional area and four of the widest lines, so RecomputeSizes
  // has no need to shorten a loaded main size.
  setMain_ = std::clamp<std::int64_t>(size, 0, kMaxCells - kMaxAdditional - 4 * kMaxBytesPerLine);
  // Cutting to the main size first drops the old gap and additional cells, so ApplyLayout adds
  // them back as 0xFF.
  ResizeCells(setMain_);
  ApplyLayout();
}

void CHexEditModel::SetWordStyle(bool on) {
  wordStyle_ = on;
  showCaption_ = !on;
  Repaint();
}

void CHexEditModel::SetAdrSize(int digits) {
  if (digits > 7) digits = 7;
  if (digits <= 0) digits = 5;
  adrSize_ = digits;
}

// ---- additional area -------------------------------------------------------------------------

void CHexEditModel::SetAdditionalFlag(bool on) {
  additionalFlag_ = on;
  Repaint();
}

void CHexEditModel::SetnAdditionalAdr(int adr) {
  if (adr < 0) return;
  additionalAdr_ = adr;
  Repaint();
}

void CHexEditModel::SetAdditionalItemCount(int count) { itemCount_ = std::clamp(count, 0, kItemCount); }

void CHexEditModel::SetAdditionalTile(std::string title) { title_ = std::move(title); }

const std::string& CHexEditModel::GetAdditionalItem(int index) const {
  // The result is a reference, so a bad index needs a string that outlives the call.
  static const std::string kNone;
  return index >= 0 && index < kItemCount ? items_[static_cast<std::size_t>(index)] : kNone;
}

void CHexEditModel::SetAdditionalItem(int index, std::string text) {
  if (index >= 0 && index < kItemCount) items_[static_cast<std::size_t>(index)] = std::move(text);
}

int CHexEditModel::GetAdditionalBgnAdr() {
  Repaint();
  return static_cast<int>(m_ + g_ + bgnAdr_);
}

void CHexEditModel::SetDataFontColor(TColor colour) {
  dataColour_ = colour;
  for (auto& c : cells_) c.colour = colour;
  Repaint();
}

// ---- cells -----------------------------------------------------------------------------------

bool CHexEditModel::Writable(std::int64_t s, std::int64_t len) {
  const std::int64_t e = s + len;
  if (len < 0 || s < 0 || e > total_) return false;
  // e is one past the end. With M 4096 and G 48, cells 4090 to 4095 pass (e = 4096), while 4090 to
  // 4099 are refused.
  if (s < m_ && m_ < e) return false;  // from the main data past its end
  const std::int64_t g = Gap(b_, lastLine_);
  return !(m_ < e && e <= m_ + g);  // ends inside the gap
}

bool CHexEditModel::SetData(std::int64_t adr, std::int64_t len, const std::uint8_t* data, TColor colour) {
  const std::int64_t s = adr - bgnAdr_;
  // Everything is checked before the first write, so a refused call changes no cell. Edit counts,
  // marks and the undo log are left alone.
  if (!Writable(s, len) || (len > 0 && data == nullptr)) return false;
  for (std::int64_t i = 0; i < len; ++i) {
    tgHexCell& c = cells_[static_cast<std::size_t>(s + i)];
    c.value = data[i];
    c.colour = colour;
  }
  Repaint();
  return true;
}

bool CHexEditModel::GetData(std::int64_t adr, std::int64_t len, std::uint8_t* buf) {
  const std::int64_t s = adr - bgnAdr_;
  if (len < 0 || s < 0 || s + len > total_ || (len > 0 && buf == nullptr)) return false;
  for (std::int64_t i = 0; i < len; ++i) buf[i] = cells_[static_cast<std::size_t>(s + i)].value;
  Repaint();
  return true;
}

bool CHexEditModel::SetBlockColor(std::int64_t adr, std::int64_t count, TColor colour, bool block) {
  const std::int64_t s = adr - bgnAdr_;
  if (count < 0 || s < 0 || s + count > total_) return false;
  for (std::int64_t i = 0; i < count; ++i) {
    tgHexCell& c = cells_[static_cast<std::size_t>(s + i)];
    // Blocking wipes the byte to 0xFF; unblocking leaves the value as it is.
    if (block) c.value = 0xFF;
    c.colour = colour;
    c.blocked = block;
  }
  Repaint();
  return true;
}

void CHexEditModel::InitBuff(std::uint8_t evenValue, bool resetMarks, std::uint8_t fill) {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    tgHexCell& c = cells_[i];
    // In word style fill is ignored: even cells take evenValue and odd ones 0xFF.
    c.value = wordStyle_ ? (i % 2 == 0 ? evenValue : 0xFF) : fill;
    c.colour = dataColour_;
    c.editCount = 0;
    c.blocked = false;
    if (resetMarks) c.isProtected = false;
  }
  evenValue_ = evenValue;
  if (!resetMarks) Repaint();
}

void CHexEditModel::SetProtected(int line1, int col1, int line2, int col2) {
  std::int64_t c1 = std::int64_t{line1} * b_ + col1, c2 = std::int64_t{line2} * b_ + col2;
  if (c1 < 0 || c2 < 0 || c1 >= total_ || c2 >= total_) return;
  if (c1 > c2) std::swap(c1, c2);
  for (std::int64_t c = c1; c <= c2; ++c) {
    tgHexCell& cell = cells_[static_cast<std::size_t>(c)];
    if (!cell.blocked) cell.isProtected = true;
  }
}

void CHexEditModel::SetProtectedAdr(std::int64_t adr1, std::int64_t adr2) {
  const std::int64_t c1 = adr1 - bgnAdr_, c2 = adr2 - bgnAdr_;
  if (c1 < 0 || c2 < 0 || c1 >= total_ || c2 >= total_) return;
  for (std::int64_t c = std::min(c1, c2); c <= std::max(c1, c2); ++c) {
    tgHexCell& cell = cells_[static_cast<std::size_t>(c)];
    if (!cell.blocked) cell.isProtected = true;
  }
}

void CHexEditModel::RandomFill() {
  RandomSource source = random_;
  if (!source) {
    auto seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    source = [gen = std::mt19937(seed)]() mutable { return static_cast<std::uint32_t>(gen()); };
  }
  for (std::int64_t i = 0; i < m_; ++i) {
    tgHexCell& c = cells_[static_cast<std::size_t>(i)];
    auto v = static_cast<std::uint8_t>(source() & 0xFF);
    // The even byte of a word keeps just the bits set in evenValue_: 0xA7 with 0x3F gives 0x27.
    if (wordStyle_ && i % 2 == 0) v &= evenValue_;
    c.value = v;
    c.colour = dataColour_;
    c.editCount = 0;
    c.blocked = false;
  }
  Repaint();
}

// Takes upper-case digits alone: '3' and 'F' give 63, while 'f' in either place gives -1.
int CHexEditModel::ConvertCharToHex(unsigned char hi, unsigned char lo) {
  auto digit = [](unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const int h = digit(hi), l = digit(lo);
  return h < 0 || l < 0 ? -1 : h * 16 + l;
}

void CHexEditModel::ResetPositions() {
  for (tgHexPos* p : {&anchor, &selEnd, &focus}) {
    p->col = p->row = p->top = 0;
    p->area = 0;
  }
}

}  // namespace fb
