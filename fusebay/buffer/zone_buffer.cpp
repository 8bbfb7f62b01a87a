/*
 * Keeps the bytes, per-byte properties and text lines of a fixed set of zones, with one caret and
 * one selection shared between them. Writes check their range, store the bytes, mask the even
 * offsets of word zones to the word's width, end the undo state where needed, and then tell
 * listeners through OnProtectedChange and Notify. Because masking is done when storing, reads,
 * checksums and CRCs use the stored bytes as they are. Blocked() holds off fills, clears, swaps
 * and unforced writes, but not AssignZone or StoreData.
 */
#include "fusebay/buffer/zone_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "fusebay/buffer/byte_kernels.h"
#include "base/ccrc.h"

namespace fb {
namespace {

// The line getters return references, so a bad zone number needs an object that outlives the call.
const std::vector<std::string> kNoLines;

std::uint8_t LowByte(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

}  // namespace

// Matches the malloc and calloc in AllocateBytes; delete would be undefined here.
void CZoneBuffer::FreeBytes::operator()(std::uint8_t* p) const { std::free(p); }

// Returns null when memory runs out, which the caller must check. Without zeroed the contents are
// indeterminate until filled.
std::uint8_t* CZoneBuffer::AllocateBytes(std::size_t count, bool zeroed) {
  // One spare byte keeps an empty zone's buffers valid pointers.
  void* p = zeroed ? std::calloc(count + 1, 1) : std::malloc(count + 1);
  return static_cast<std::uint8_t*>(p);
}

CZoneBuffer::CZoneBuffer() {
  TZoneOption initial;
  for (int z = 0; z < kZoneCount; ++z) AssignZone(z, &initial);
  ResetCaret();
}

CZoneBuffer::~CZoneBuffer() = default;

// ---- zones ------------------------------------------------------------------------------------

std::uint8_t CZoneBuffer::WordMask(const Zone& z) {
  if (!z.word()) return 0xFF;
  // The high-byte part of an InitBits-wide word.
  std::uint32_t bits = z.option.InitBits;
  // For 14 bits, (1 << 14) - 1 is 0x3FFF and the mask is 0x3F; 8 bits or fewer give 0. Widths from
  // 16 up are answered first, which also keeps the shift below the width of the type.
  return bits >= 16 ? 0xFF : static_cast<std::uint8_t>(((1u << bits) - 1) >> 8);
}

// The zone offset is passed along with the moved pointer because evenness is judged in the zone,
// not in the range: a write starting at offset 3 begins with an odd byte.
void CZoneBuffer::MaskStored(Zone& z, std::uint64_t offset, std::uint64_t count) {
  if (z.word()) bytes::MaskEvenOffsets(z.bytes() + offset, count, offset, WordMask(z));
}

// Zeroes only the flagged span, which relies on every nonzero property lying within
// flaggedFrom..flaggedTo. The bounds may be reset only after the memset has used them.
void CZoneBuffer::ClearProperties(Zone& z) {
  std::memset(z.props.get() + z.flaggedFrom, 0, z.flaggedTo - z.flaggedFrom);
  z.UnflagAll();
}

// Gives a zone new options and refills it with its initial value, so its old bytes are lost even
// when the size stays the same.
bool CZoneBuffer::AssignZone(int nZ, const TZoneOption* option) {
  if (!ValidZone(nZ) || !option) return false;
  Zone& z = zones_[nZ];
  // The null test covers the first assignment, when a requested size equal to the stored one would
  // otherwise skip the allocation.
  if (!z.data || option->Size != z.size) {
    // Both buffers are obtained before either is installed, so a failed allocation leaves the
    // zone's bytes, options and size untouched.
    Bytes data(AllocateBytes(option->Size, false));
    if (!data) return false;
    Bytes props(AllocateBytes(option->Size, true));
    if (!props) return false;
    z.data = std::move(data);
    z.props = std::move(props);
    z.size = option->Size;
    z.UnflagAll();
  } else {
    ClearProperties(z);
  }
  z.option = *option;
  z.option.Size = z.size;
  // A zero row width would leave the view without rows.
  if (z.option.BytesPerRow == 0) z.option.BytesPerRow = 1;
  // With both panes off the zone would show no bytes, so the hex pane is turned on.
  if (!z.option.Display[TZoneOption::DisplayHex] && !z.option.Display[TZoneOption::DisplayAsc])
    z.option.Display[TZoneOption::DisplayHex] = true;

  std::memset(z.bytes(), LowByte(z.option.InitValue), z.size);
  MaskStored(z, 0, z.size);

  UndoZero();
  selection_.clicked = false;
  // A smaller zone may leave the caret past its end. In an empty zone the caret rests at 0,
  // although no byte is there.
  if (caret_.zone == nZ && caret_.offset >= z.size) caret_.offset = 0;
  Notify(ViewChange::ZoneAssigned);
  return true;
}

// Clears one zone, or all enabled ones when nZ is -1, and drops their property flags. A disabled
// zone is left alone even when named.
void CZoneBuffer::InitBuff(int nZ, en_ClearStyle style) {
  if (Blocked() || style == CLEAR_NONE_Style || style > CLEAR_FF_Style) return;
  if (nZ != -1 && !ValidZone(nZ)) return;
  for (int i = 0; i < kZoneCount; ++i) {
    Zone& z = zones_[i];
    if (!z.option.ZoneEnable || (nZ != -1 && nZ != i)) continue;
    const std::uint8_t init = LowByte(z.option.InitValue);
    const std::uint8_t maskedInit = init & WordMask(z);
    std::uint8_t even = init, odd = init;
    if (style == CLEAR_DEFAULT_Style) {
      even = maskedInit;
    } else {
      odd = style == CLEAR_00_Style ? 0x00 : 0xFF;
      // In a 14-bit word zone with InitValue 0xFF, CLEAR_FF_Style stores 0xFF at odd offsets and
      // 0xFF & 0x3F = 0x3F at even ones. The pair is masked before the fill, so MaskStored is not
      // needed afterwards.
      even = z.word() ? (odd & maskedInit) : odd;
    }
    bytes::FillAlternating(z.bytes(), z.size, 0, even, odd);
    ClearProperties(z);
    OnProtectedChange.Fire(i, 0);
  }
  UndoZero();
  Notify(ViewChange::Repaint);
}

TZoneOption CZoneBuffer::GetZoneOption(int nZ) const {
  return ValidZone(nZ) ? zones_[nZ].option : TZoneOption{};
}

// The span borrows the zone's storage, and giving the zone another size through AssignZone leaves
// it dangling.
std::span<const std::uint8_t> CZoneBuffer::ZoneBytes(int nZ) const {
  if (!ValidZone(nZ)) return {};
  return {zones_[nZ].data.get(), zones_[nZ].size};
}

std::span<const std::uint8_t> CZoneBuffer::ZoneProperties(int nZ) const {
  if (!ValidZone(nZ)) return {};
  return {zones_[nZ].props.get(), zones_[nZ].size};
}

// ---- bytes ------------------------------------------------------------------------------------

bool CZoneBuffer::RangeInZone(int nZ, std::uint64_t offset, std::uint64_t count) const {
  // Subtracting instead of adding rules out overflow. In a 64-byte zone, offset 60 takes a count
  // of 4 but not 5, and offset 64 is valid with a count of 0.
  return ValidZone(nZ) && offset <= zones_[nZ].size && count <= zones_[nZ].size - offset;
}

bool CZoneBuffer::GetData(int nZ, std::uint32_t adr, std::uint32_t len, std::uint8_t* buf) {
  if (!RangeInZone(nZ, adr, len) || (len && !buf)) return false;
  // Word zones hold their even bytes masked already.
  if (len) std::memcpy(buf, zones_[nZ].bytes() + adr, len);
  return true;
}

bool CZoneBuffer::StoreData(int nZ, std::uint32_t offset, std::uint32_t len,
                            const std::uint8_t* data) {
  // A null pointer is accepted when len is 0. Nothing here looks at Blocked(), ends undo or
  // notifies; that is left to the caller.
  if (!RangeInZone(nZ, offset, len) || (len && !data)) return false;
  if (len) {
    // memmove allows the source to overlap the zone's own bytes.
    std::memmove(zones_[nZ].bytes() + offset, data, len);
    MaskStored(zones_[nZ], offset, len);
  }
  return true;
}

bool CZoneBuffer::SetData(int nZ, std::uint32_t adr, std::uint32_t len, const std::uint8_t* data,
                          bool force) {
  return Write(nZ, adr, len, data, force, true);
}

bool CZoneBuffer::TypeData(int nZ, std::uint32_t offset, std::uint8_t byte) {
  // Stays alive until Write returns, so it spans the notifications as well as the store.
  const NumberWrite typed(*this);
  // Forced, so Blocked() is not consulted, and the undo state is kept, unlike in SetData.
  return Write(nZ, offset, 1, &byte, true, false);
}

// Common path of SetData and TypeData. A refused write changes nothing and notifies nobody; an
// empty write in range still notifies but does not end undo.
bool CZoneBuffer::Write(int nZ, std::uint32_t adr, std::uint32_t len, const std::uint8_t* data, bool force,
                        bool endsUndo) {
  if (!force && Blocked()) return false;
  if (!StoreData(nZ, adr, len, data)) return false;
  if (endsUndo && len) UndoZero();
  OnProtectedChange.Fire(nZ, adr);
  Notify(ViewChange::Repaint);
  return true;
}

// Stores nothing itself: it drops the undo state, sends the caret home and then announces the zone
// as changed.
void CZoneBuffer::FileLoaded(int nZ) {
  if (!ValidZone(nZ)) return;
  UndoZero();
  ResetCaret();
  Notify(ViewChange::CaretMoved);
  OnProtectedChange.Fire(nZ, 0);
}

// Gives a byte the form it would have once stored at that offset: 0xFF at an even offset of a
// 14-bit word zone becomes 0x3F, and at an odd one it stays 0xFF.
std::uint8_t CZoneBuffer::GetWordStyleByte(int nZ, std::uint32_t offset, std::uint8_t byte) const {
  if (!ValidZone(nZ) || (offset & 1)) return byte;
  return byte & WordMask(zones_[nZ]);
}

// In a word zone with InitAdr 0x100, device address 0x84 is byte address 0x108 and so offset 8.
// Addresses below the zone come out negative and those above it exceed its size, so callers must
// check the range.
std::int64_t CZoneBuffer::OffsetOfDeviceAdr(int nZ, std::uint64_t deviceAdr) const {
  if (!ValidZone(nZ)) return -1;
  return static_cast<std::int64_t>(deviceAdr * UnitBytes(nZ)) - zones_[nZ].option.InitAdr;
}

std::uint64_t CZoneBuffer::ByteAdrOfOffset(int nZ, std::uint32_t offset) const {
  // Widened before adding, so a high InitAdr plus the offset cannot wrap at 32 bits.
  return ValidZone(nZ) ? std::uint64_t{zones_[nZ].option.InitAdr} + offset : 0;
}

std::uint64_t CZoneBuffer::DeviceAdrOfOffset(int nZ, std::uint32_t offset) const {
  // The division gives both bytes of a word the same address: with InitAdr 0x100, offsets 8 and 9
  // are both 0x84.
  return ValidZone(nZ) ? ByteAdrOfOffset(nZ, offset) / UnitBytes(nZ) : 0;
}

// ---- fills ------------------------------------------------------------------------------------

bool CZoneBuffer::FillBlock(unsigned nZ, std::uint32_t bgnAdr, std::uint32_t len, int unitBytes,
                            std::uint64_t value) {
  if (Blocked() || nZ >= static_cast<unsigned>(kZoneCount)) return false;
  if (unitBytes < 1 || unitBytes > 8) return false;
  Zone& z = zones_[nZ];
  // bgnAdr and len count device units, so in a word zone a len of 3 covers 6 bytes.
  const std::int64_t start = OffsetOfDeviceAdr(static_cast<int>(nZ), bgnAdr);
  const std::uint64_t count = std::uint64_t{len} * UnitBytes(static_cast<int>(nZ));
  bool wrote = false;
  if (start >= 0 && start < static_cast<std::int64_t>(z.size)) {
    // Clips at the zone's end: starting at 28 in a 32-byte zone, a count of 8 writes 4 bytes.
    const std::uint64_t n = std::min<std::uint64_t>(count, z.size - start);
    std::uint8_t* p = z.bytes() + start;
    if (unitBytes == 1) {
      std::memset(p, static_cast<std::uint8_t>(value), n);
    } else {
      // The value is laid down low byte first and repeated from the start of the block: 0x1234
      // with unitBytes 2 gives 34 12 34 12. A clipped block may end inside a unit.
      for (std::uint64_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * (i % unitBytes)));
    }
    MaskStored(z, start, n);
    UndoZero();
    wrote = true;
  }
  // Listeners are told even when the start lay outside the zone; only the return value says
  // whether bytes were written.
  OnProtectedChange.Fire(caret_.zone, caret_.offset);
  Notify(ViewChange::Repaint);
  return wrote;
}

// An empty function brings back the clock-seeded generator at the next random fill.
void CZoneBuffer::SetRandomGenerator(std::function<std::uint32_t()> next) { random_ = std::move(next); }

std::uint8_t CZoneBuffer::NextRandom() {
  if (!random_) {
    // Seeded from the clock once: each run of the fill gives a new sequence.
    random_ = [engine = std::minstd_rand(static_cast<unsigned>(std::time(nullptr)))]() mutable {
      return static_cast<std::uint32_t>(engine());
    };
  }
  return static_cast<std::uint8_t>(random_() % 256);
}

// Fills from the caret to the end of its zone, the patterns counting from the caret rather than
// from the zone's start. Once past the Blocked() check it notifies and returns true, even for a
// style that writes nothing.
bool CZoneBuffer::FillData(int style) {
  if (Blocked()) return false;
  const int nZ = caret_.zone;
  const std::uint32_t s = caret_.offset;
  Zone& z = zones_[nZ];
  std::uint8_t* p = z.bytes();
  const std::uint64_t size = z.size;
  std::uint64_t from = s;
  switch (style) {
    case FILL_RANDOM_Style:
      for (std::uint64_t i = s; i < size; ++i) p[i] = NextRandom();
      break;
    case FILL_SHIFTLEFT_Style:
      // Gives 01 02 04 up to 80, then starts again at 01.
      for (std::uint64_t i = s; i < size; ++i) p[i] = static_cast<std::uint8_t>(1u << ((i - s) % 8));
      break;
    case FILL_SHIFTRIGHT_Style:
      for (std::uint64_t i = s; i < size; ++i) p[i] = static_cast<std::uint8_t>(0x80u >> ((i - s) % 8));
      break;
    case FILL_INC_Style:
      for (std::uint64_t i = s; i < size; ++i) p[i] = static_cast<std::uint8_t>(i - s);
      break;
    case FILL_DEC_Style:
      // Unsigned wraparound makes the bytes run 00, FF, FE and so on.
      for (std::uint64_t i = s; i < size; ++i) p[i] = static_cast<std::uint8_t>(s - i);
      break;
    case FILL_INITVALUE_Style:
      // This style covers the whole zone, so the masking below must also start at 0 and not at the
      // caret.
      from = 0;
      std::memset(p, LowByte(z.option.InitValue), size);
      break;
    default:
      from = size;  // other values write nothing
      break;
  }
  // Undo ends only if something was written; an unknown style or an empty zone leaves from equal
  // to size.
  if (from < size) {
    MaskStored(z, from, size - from);
    UndoZero();
  }
  Notify(ViewChange::Repaint);
  OnProtectedChange.Fire(nZ, s);
  return true;
}

// ---- checksums and byte order -----------------------------------------------------------------

std::uint32_t CZoneBuffer::CheckSum(const int zoneSelectors[kZoneCount], bool includeExcluded) const {
  // Summed in 64 bits and cut to the low 32 on return.
  std::uint64_t sum = 0;
  for (int i = 0; i < kZoneCount; ++i) {
    const Zone& z = zones_[i];
    if (zoneSelectors[i] != kSelectorIncluded || !z.option.ZoneEnable) continue;
    const std::uint8_t* d = z.data.get();
    if (includeExcluded) {
      sum += bytes::Sum(d, z.size);
      continue;
    }
    // Bytes outside the flagged span carry no properties and are summed without a test. With flags
    // in 0x20..0x23 of a 64-byte zone, only those four are checked for kPropNoCheckSum.
    sum += bytes::Sum(d, z.flaggedFrom) + bytes::Sum(d + z.flaggedTo, z.size - z.flaggedTo);
    sum += bytes::SumUnflagged(d + z.flaggedFrom, z.props.get() + z.flaggedFrom,
                               z.flaggedTo - z.flaggedFrom, kPropNoCheckSum);
  }
  return static_cast<std::uint32_t>(sum);
}

void CZoneBuffer::GetCheckSum(const int zoneSelectors[kZoneCount], bool includeExcluded,
                              std::string& text) const {
  const std::uint32_t sum = CheckSum(zoneSelectors, includeExcluded);
  char pairs[16];
  // A sum of 0x1F2E reads "00 00 1F 2E " with its trailing blank. It is appended, so the caller's
  // text is kept, whereas GetCRC replaces it.
  std::snprintf(pairs, sizeof pairs, "%02X %02X %02X %02X ", sum >> 24, (sum >> 16) & 0xFF,
                (sum >> 8) & 0xFF, sum & 0xFF);
  text += pairs;
}

// XORs the enabled zones' signatures, so the result does not depend on zone order. Without
// fourZones, zone 3 is left out.
std::uint32_t CZoneBuffer::CRC(bool fourZones) const {
  std::uint32_t combined = 0;
  for (int i = 0; i < (fourZones ? 4 : 3); ++i) {
    const Zone& z = zones_[i];
    if (z.option.ZoneEnable) combined ^= CCRC::Signature({z.data.get(), z.size});
  }
  return combined;
}

void CZoneBuffer::GetCRC(bool fourZones, std::string& text) const {
  text = CCRC::Text(CRC(fourZones));
}

bool CZoneBuffer::SwapZone(int nZ, int bits) {
  if (!ValidZone(nZ) || !zones_[nZ].option.ZoneEnable) return false;
  Zone& z = zones_[nZ];
  // A width of 32 bits gives groups of four bytes. The callers admit only 16, 32 and 64.
  bytes::ReverseGroups(z.bytes(), z.size, bits / 8);
  // A swapped word zone may bring a low byte to an even offset; hold it as the view shows it.
  MaskStored(z, 0, z.size);
  return true;
}

bool CZoneBuffer::ExchangeBuf(int nZ, int bits) {
  // SwapZone stands last so that no byte moves unless the lock and width checks have passed.
  if (Blocked() || (bits != 16 && bits != 32 && bits != 64) || !SwapZone(nZ, bits)) return false;
  UndoZero();
  SwapDone();
  return true;
}

bool CZoneBuffer::ExchangeBuf(int bits) {
  if (Blocked() || (bits != 16 && bits != 32 && bits != 64)) return false;
  for (int i = 0; i < kZoneCount && SwapZone(i, bits); ++i) UndoZero();
  SwapDone();
  return true;
}

void CZoneBuffer::SwapDone() {
  // Checksums and the configuration shown follow the bytes.
  OnProtectedChange.Fire(caret_.zone, caret_.offset);
  Notify(ViewChange::Repaint);
}

// ---- text lines -------------------------------------------------------------------------------

void CZoneBuffer::SetTitle(int nZ, const std::string& line) {
  if (!ValidZone(nZ)) return;
  // Replaces the whole list, so a title holds exactly one line after this.
  zones_[nZ].title = {line};
  Notify(ViewChange::Repaint);
}

void CZoneBuffer::SetTitle_Append(int nZ, const std::string& line) {
  if (!ValidZone(nZ)) return;
  zones_[nZ].titleAppend = {line};
  Notify(ViewChange::Repaint);
}

void CZoneBuffer::SetMemo(int nZ, const std::vector<std::string>& lines) {
  if (!ValidZone(nZ)) return;
  zones_[nZ].memo = lines;
  Notify(ViewChange::Repaint);
}

const std::vector<std::string>& CZoneBuffer::GetTitle(int nZ) const {
  return ValidZone(nZ) ? zones_[nZ].title : kNoLines;
}

const std::vector<std::string>& CZoneBuffer::GetTitle_Append(int nZ) const {
  return ValidZone(nZ) ? zones_[nZ].titleAppend : kNoLines;
}

const std::vector<std::string>& CZoneBuffer::GetMemo(int nZ) const {
  return ValidZone(nZ) ? zones_[nZ].memo : kNoLines;
}

// ---- queries ----------------------------------------------------------------------------------

int CZoneBuffer::GetZones(int& lastZone) const {
  int count = 0;
  for (int i = 0; i < kZoneCount; ++i) {
    if (!zones_[i].option.ZoneEnable) continue;
    ++count;
    // Left untouched when no zone is enabled, so the caller must set it beforehand. With only
    // zones 0 and 1 enabled the result is 2 and lastZone is 1.
    lastZone = i;
  }
  return count;
}

std::uint32_t CZoneBuffer::GetZoneSizes(int nZ) const {
  // kNoZone keeps a disabled or bad zone apart from an enabled one of size 0.
  return ValidZone(nZ) && zones_[nZ].option.ZoneEnable ? zones_[nZ].size : kNoZone;
}

std::uint32_t CZoneBuffer::GetZoneBgnAdr(int nZ) const {
  return ValidZone(nZ) && zones_[nZ].option.ZoneEnable ? zones_[nZ].option.InitAdr : kNoZone;
}

bool CZoneBuffer::IfWordStyle(int nZ, std::uint32_t& bgnAdr) const {
  if (!ValidZone(nZ)) return false;
  // Set for byte zones too; only a bad zone number leaves it unchanged.
  bgnAdr = zones_[nZ].option.InitAdr;
  return zones_[nZ].word();
}

bool CZoneBuffer::IfZoneNotEqu0xFF(int nZ) const {
  return ValidZone(nZ) && !bytes::AllEqual(zones_[nZ].data.get(), zones_[nZ].size, 0xFF);
}

int CZoneBuffer::GetBuff_Value_atAdr(int nZ, std::int64_t offset) const {
  // -1 lies outside 0..255 and cannot be taken for a byte. The signed offset lets a negative
  // result of OffsetOfDeviceAdr be passed straight in.
  if (!ValidZone(nZ) || offset < 0 || offset >= zones_[nZ].size) return -1;
  return zones_[nZ].data[offset];
}

int CZoneBuffer::GetBuff_Property_atAdr(int nZ, std::int64_t offset) const {
  if (!ValidZone(nZ) || offset < 0 || offset >= zones_[nZ].size) return -1;
  return zones_[nZ].props[offset];
}

// ---- state, caret and selection ----------------------------------------------------------------

void CZoneBuffer::SetReadOnly(bool on) {
  readOnly_ = on;
  Notify(ViewChange::Repaint);
}

void CZoneBuffer::SetLocked(bool on) {
  locked_ = on;
  Notify(ViewChange::Repaint);
}

void CZoneBuffer::SetCaret(const tgCaret& caret) {
  // Refusing bad zones keeps caret_.zone a valid index, which FillData uses without checking.
  if (!ValidZone(caret.zone)) return;
  caret_ = caret;
  if (caret_.offset >= zones_[caret.zone].size) caret_.offset = 0;
}

void CZoneBuffer::SetSelection(const tgSelectPoint& anchor, const tgSelectPoint& end) {
  // Only the zones are checked. Offsets are stored as given, and the end may come before the
  // anchor.
  if (!ValidZone(anchor.zone) || !ValidZone(end.zone)) return;
  selection_.anchor = anchor;
  selection_.end = end;
}

// Does not notify; FileLoaded follows it with CaretMoved.
void CZoneBuffer::ResetCaret() {
  caret_ = tgCaret{};
  selection_.anchor = tgSelectPoint{};
  selection_.end = tgSelectPoint{};
}

}  // namespace fb
