#pragma once
// The program's chip data buffer: up to four zones (code, data 1, data 2, configuration), each
// with its data bytes, one property byte per data byte, its settings and the text lines shown
// around it. Everything the program reads from, programs into, loads into or saves from a chip
// passes through here. The hex view (THexEditCtrl) owns one and forwards to it; the device link
// sees it as IZoneData.
//
// Zone numbers outside 0 to 3 are refused by every operation. A word zone keeps its words high
// byte first and its even bytes masked to InitBits at the moment they are stored, so every
// reading (checksums included) sees the bytes the view shows.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fusebay/buffer/observers.h"
#include "fusebay/buffer/zone_types.h"
#include "fusebay/common/colors.h"
#include "base/error_codes.h"
#include "fusebay/common/zone_data.h"

namespace fb {

// What the owning view has to redraw after an operation of the buffer.
enum class ViewChange {
  Repaint,        // contents changed
  ZoneAssigned,   // a zone was (re)defined: back to the top row, selection not painted
  CaretMoved,     // caret and selection changed: re-place the caret
  ScrollToCaret,  // as CaretMoved, and scroll so the row above the caret is the top row
};

class CZoneBuffer : public IZoneData {
 public:
  static constexpr int kUndoLimit = 512;
  static constexpr int kSelectorIncluded = 'I';
  static constexpr std::uint8_t kPropReadOnly = 0x01;    // protected against typing
  static constexpr std::uint8_t kPropNoCheckSum = 0x04;  // left out of the checksum

  CZoneBuffer();
  ~CZoneBuffer() override;
  CZoneBuffer(const CZoneBuffer&) = delete;
  CZoneBuffer& operator=(const CZoneBuffer&) = delete;

  // --- zones ---------------------------------------------------------------------------------
  // Defines zone nZ and refills it with InitValue. False, the zone unchanged, when nZ is not a
  // zone or its memory cannot be had. Empties the undo log.
  bool AssignZone(int nZ, const TZoneOption* option);
  // Refills zone nZ (-1: every enabled zone) and clears its property bytes; nothing while
  // read-only or locked, or for CLEAR_NONE_Style. Empties the undo log.
  void InitBuff(int nZ, en_ClearStyle style);
  // The zone's settings; Size is the zone's size.
  TZoneOption GetZoneOption(int nZ) const;
  // Whole-zone views for the data-file writers and the hex view; empty for a bad zone.
  std::span<const std::uint8_t> ZoneBytes(int nZ) const;
  std::span<const std::uint8_t> ZoneProperties(int nZ) const;

  // --- bytes ---------------------------------------------------------------------------------
  // False, nothing copied, when the range passes the zone's end.
  bool GetData(int nZ, std::uint32_t adr, std::uint32_t len, std::uint8_t* buf) override;
  bool GetData(int nZ, std::uint32_t adr, std::uint32_t len, std::uint8_t* buf, bool) {
    return GetData(nZ, adr, len, buf);
  }
  // False, nothing written and no event, when the range passes the zone's end, or without force
  // while read-only or locked. Fires OnProtectedChange(nZ, adr), also for 0 bytes. Bytes written
  // this way (a read, a paste, a form, a plug-in) empty the undo log: an undo would put back a
  // byte typed over an older content.
  bool SetData(int nZ, std::uint32_t adr, std::uint32_t len, const std::uint8_t* data,
               bool force) override;
  bool SetData(int nZ, std::uint32_t adr, std::uint32_t len, const std::uint8_t* data, TColor,
               bool force) {
    return SetData(nZ, adr, len, data, force);
  }
  // The data-file readers' write: masked like SetData, not blocked by the locks, no event, no
  // repaint. False when the range passes the zone's end.
  bool StoreData(int nZ, std::uint32_t offset, std::uint32_t len, const std::uint8_t* data);
  // Ends a file load into zone nZ: empties the undo log, puts caret and selection back to where
  // they start, repaints and fires OnProtectedChange(nZ, 0).
  void FileLoaded(int nZ);

  std::uint8_t GetWordStyleByte(int nZ, std::uint32_t offset, std::uint8_t byte) const;

  // The three ways to address a zone byte: its buffer offset, its byte address (InitAdr +
  // offset, in both styles) and its device address (the byte address, or in a word zone the
  // word address, so word W starts at offset 2W - InitAdr). 0 / -1 for a bad zone.
  int UnitBytes(int nZ) const { return ValidZone(nZ) && zones_[nZ].word() ? 2 : 1; }
  // The first byte of a device address; may lie outside the zone.
  std::int64_t OffsetOfDeviceAdr(int nZ, std::uint64_t deviceAdr) const;
  std::uint64_t ByteAdrOfOffset(int nZ, std::uint32_t offset) const;
  std::uint64_t DeviceAdrOfOffset(int nZ, std::uint32_t offset) const;

  // --- fills ---------------------------------------------------------------------------------
  // The fills and the byte swap empty the undo log as SetData does.
  // A value of unitBytes (1 to 8) bytes, least significant first, repeated over len units from
  // device address bgnAdr; cut at the zone's end. False when nothing could be written.
  bool FillBlock(unsigned nZ, std::uint32_t bgnAdr, std::uint32_t len, int unitBytes,
                 std::uint64_t value);
  // Fills the focused zone from the focus offset to its end (FILL_INITVALUE_Style: all of it).
  // False while read-only or locked.
  bool FillData(int style);
  // The source of FILL_RANDOM_Style, one value per byte (its low byte is used); it runs inside
  // the fill and must not call back into the buffer. Without one, a generator seeded from the
  // clock at its first use.
  void SetRandomGenerator(std::function<std::uint32_t()> next);

  // --- checksums and byte order ---------------------------------------------------------------
  // Appends the byte sum of the zones whose selector is 'I' as "XX XX XX XX " (each pair
  // followed by a blank). Bytes marked by a coloured section count only with includeExcluded.
  void GetCheckSum(const int zoneSelectors[kZoneCount], bool includeExcluded, std::string& text) const;
  std::uint32_t CheckSum(const int zoneSelectors[kZoneCount], bool includeExcluded) const;
  // Sets text to the XOR of the CCRC signatures of zones 0 to 2 (0 to 3) as "XX XX XX XX".
  void GetCRC(bool fourZones, std::string& text) const;
  std::uint32_t CRC(bool fourZones) const;
  // Reverses the bytes inside each complete 16-, 32- or 64-bit group: zones 0 to 3 up to the
  // first disabled one, or zone nZ alone when it is enabled. False, nothing changed and no event,
  // while read-only or locked, for another width, or for a disabled zone; otherwise fires
  // OnProtectedChange like a fill.
  bool ExchangeBuf(int bits);
  bool ExchangeBuf(int nZ, int bits);

  // --- text lines around a zone ---------------------------------------------------------------
  void SetTitle(int nZ, const std::string& line);
  void SetTitle_Append(int nZ, const std::string& line);
  void SetMemo(int nZ, const std::vector<std::string>& lines);
  const std::vector<std::string>& GetTitle(int nZ) const;
  const std::vector<std::string>& GetTitle_Append(int nZ) const;
  const std::vector<std::string>& GetMemo(int nZ) const;

  // --- queries -------------------------------------------------------------------------------
  // Number of enabled zones; lastZone = the highest enabled one (unchanged when none is).
  int GetZones(int& lastZone) const;
  // kNoZone for a disabled zone.
  std::uint32_t GetZoneSizes(int nZ) const override;
  std::uint32_t GetZoneBgnAdr(int nZ) const override;
  bool IfWordStyle(int nZ, std::uint32_t& bgnAdr) const;
  bool IfZoneNotEqu0xFF(int nZ) const;
  // -1 outside the zone.
  int GetBuff_Value_atAdr(int nZ, std::int64_t offset) const;
  int GetBuff_Property_atAdr(int nZ, std::int64_t offset) const;
  static bool IfReadOnlyData(int property) { return (property & kPropReadOnly) != 0; }
  static bool IfNoCheckSumData(int property) { return (property & kPropNoCheckSum) != 0; }
  static void SetNoCheckSumData(int& property, bool on) {
    property = on ? (property | kPropNoCheckSum) : (property & ~kPropNoCheckSum);
  }

  // --- buffer state --------------------------------------------------------------------------
  bool GetReadOnly() const override { return readOnly_; }
  void SetReadOnly(bool on) override;
  bool GetLocked() const override { return locked_; }
  void SetLocked(bool on) override;
  // Stretches kept out of sight while the buffer is locked (a protected project): the keys and
  // secrets a chip's configuration marks hidden. Find passes over them, and the data-file save
  // writes them blank.
  struct HiddenStretch {
    int zone = 0;
    std::uint32_t offset = 0, length = 0;
  };
  void SetHiddenStretches(std::vector<HiddenStretch> stretches) { hidden_ = std::move(stretches); }
  // The stretches hidden now: none while the buffer is not locked.
  std::vector<HiddenStretch> HiddenNow() const { return locked_ ? hidden_ : std::vector<HiddenStretch>{}; }
  // Whether bytes offset .. offset + length - 1 of the zone take in a byte hidden now.
  bool HidesAny(int zone, std::uint64_t offset, std::uint64_t length) const;
  ErrorCode GetLastEro() const { return lastError_; }
  void SetLastEro(ErrorCode code) { lastError_ = code; }
  bool IfLpc900ConfigFFF0() const { return lpc900ConfigFFF0_; }
  void SetLpc900ConfigFFF0(bool on) { lpc900ConfigFFF0_ = on; }

  // --- focus, caret and selection (the view moves them; operations below read them) ----------
  int GetFocusZone() const { return caret_.zone; }
  // The focused byte's offset (m_lCurrentFocusAdr); follows every caret move.
  std::uint32_t GetCurrentFocusAdr() const { return caret_.offset; }
  const tgCaret& GetCaret() const { return caret_; }
  // An offset outside the zone puts the caret on the zone's first byte. A bad zone is ignored.
  void SetCaret(const tgCaret& caret);
  const tgSelection& GetSelection() const { return selection_; }
  void SetSelection(const tgSelectPoint& anchor, const tgSelectPoint& end);
  void SetSelectClicked(bool on) { selection_.clicked = on; }
  // Caret on zone 0's first byte, both selection points on the title row above it.
  void ResetCaret();

  // --- serial-number area and coloured sections -----------------------------------------------
  // Defines the serial-number area and switches it on. False, nothing changed, when the area is
  // not wholly inside its zone.
  bool SetINCStruct(const tgINCStruct* inc);
  void ClearINCStruct();
  bool IfINCOn() const { return incOn_; }
  const tgINCStruct& GetINCStruct() const { return inc_; }
  // The offset belongs to the area (false while it is off).
  bool IfSNByte(int nZ, std::uint32_t offset) const;
  // Adds a section from device address bgnAdr to endAdr and leaves its bytes out of the
  // checksum. False, nothing changed, when the range is not inside the zone or all 16 entries are
  // used.
  bool AppendSolidSection(int nZ, std::uint32_t bgnAdr, std::uint32_t endAdr, TColor first,
                          TColor frame);
  void ClearSolidSection();
  std::span<const tgSolidSection> GetSolidSections() const {
    return {sections_, static_cast<std::size_t>(sectionCount_)};
  }

  // --- editing services ----------------------------------------------------------------------
  // Adds Step to the serial number. Not blocked by the locks. False when the area is off or no
  // longer inside its zone.
  bool Increase();
  // The area's bytes after one step, the buffer left as it is; false as for Increase.
  bool NextNumber(std::vector<std::uint8_t>& area) const;
  // The same from a number of the area's length held apart (false for another length), so that
  // many steps can be taken without touching the buffer.
  bool NextNumberAfter(std::vector<std::uint8_t>& number) const;
  // Writes that set the serial number on purpose (bytes typed at the caret, their undo and redo,
  // the counter's step) run while one of these lives: an observer of the change tells them from a
  // command that only passes over the number's area (a load, a fill, a read of the chip).
  class NumberWrite {
   public:
    explicit NumberWrite(CZoneBuffer& buffer) : buffer_(buffer) { ++buffer_.numberWrites_; }
    ~NumberWrite() { --buffer_.numberWrites_; }
    NumberWrite(const NumberWrite&) = delete;
    NumberWrite& operator=(const NumberWrite&) = delete;

   private:
    CZoneBuffer& buffer_;
  };
  bool InNumberWrite() const { return numberWrites_ > 0; }
  // One unit of the number at a byte address (InitAdr-based); returns the carry out.
  int IncreaseAByte(std::int64_t byteAddress, int carryIn);
  int IncreaseAWord(std::int64_t byteAddress, int carryIn);

  // Records the byte of the focused zone at offset before the view changes it by typing.
  bool AppendData(std::uint32_t offset);
  // The view's write of a typed byte, recorded by AppendData before: SetData by force that keeps
  // the undo log.
  bool TypeData(int nZ, std::uint32_t offset, std::uint8_t byte);
  // False when there is nothing to undo / redo, or while read-only or locked. A byte put back
  // fires OnProtectedChange like any other change.
  bool UndoData();
  bool RedoData();
  void UndoZero();
  int UndoLength() const { return undoLength_; }
  int UndoMark() const { return static_cast<int>(undo_.size()); }

  // The selection of the focused zone as clipboard text; false when there is nothing to copy.
  bool Copy(std::string& text);
  // Parses clipboard text and writes its values at the caret (cut at the zone's end); the
  // result is SetData's.
  bool ConvertStrToArray(const std::string& text);
  bool Paste(const std::string& text) { return ConvertStrToArray(text); }

  // First match of pattern in zone nZ (from the start / after the focus offset); a match is
  // selected and gets the caret.
  bool FindHexData(unsigned nZ, const std::uint8_t* pattern, int len);
  bool FindHexNext(unsigned nZ, const std::uint8_t* pattern, int len);
  void SetSelectBlock(unsigned nZ, std::uint32_t offset, std::uint32_t len);
  // Caret on the byte at a byte address (twice the device address in a word zone).
  void MakeVisible(unsigned nZ, std::uint32_t byteAddress);
  // Focused zone and the selection's byte addresses (0 for a point off its data rows).
  void GetSelectRegion(int& nZ, std::uint32_t& lowAdr, std::uint32_t& highAdr) const;

  // --- events --------------------------------------------------------------------------------
  Observers<int, std::uint32_t> OnProtectedChange;  // (zone, offset) after bytes changed
  Observers<int, std::uint32_t> OnPositionChange;   // (zone, byte address), fired by the view
  Observers<int, int> OnZoneToolBar;                // (zone, 0 save / 1 open), fired by the view
  Observers<ViewChange> OnViewChange;
  // (zone, offset, length) after a data-file reader stored bytes the file holds there (not the fill
  // a word zone's window starts with): which bytes a load took from its file.
  Observers<int, std::uint32_t, std::uint32_t> OnFileStored;

 protected:
  // Memory of a zone (calloc-like when zeroed); nullptr when there is none.
  virtual std::uint8_t* AllocateBytes(std::size_t count, bool zeroed);

 private:
  struct FreeBytes {
    void operator()(std::uint8_t* p) const;
  };
  using Bytes = std::unique_ptr<std::uint8_t[], FreeBytes>;

  struct Zone {
    TZoneOption option;
    std::uint32_t size = 0;
    Bytes data;
    Bytes props;
    // Every set property byte lies in [flaggedFrom, flaggedTo): the checksum reads property
    // bytes only there, and a zone without sections never touches its property memory.
    std::uint64_t flaggedFrom = 0, flaggedTo = 0;
    void UnflagAll() { flaggedFrom = flaggedTo = 0; }
    std::vector<std::string> title, titleAppend, memo;

    bool word() const { return option.Style == HEX_WORD_Style; }
    std::uint8_t* bytes() { return data.get(); }
  };

  struct UndoRecord {
    int zone;
    std::uint32_t offset;
    tgCaret caret;
    std::uint8_t saved;
  };

  static bool ValidZone(int nZ) { return nZ >= 0 && nZ < kZoneCount; }
  bool Blocked() const { return readOnly_ || locked_; }
  static std::uint8_t WordMask(const Zone& z);
  // Masks the even bytes of a word zone in [offset, offset + count).
  static void MaskStored(Zone& z, std::uint64_t offset, std::uint64_t count);
  void ClearProperties(Zone& z);
  bool RangeInZone(int nZ, std::uint64_t offset, std::uint64_t count) const;
  std::uint8_t NextRandom();
  void Notify(ViewChange change) const { OnViewChange.Fire(change); }
  bool SwapUndoRecord(UndoRecord& rec);
  bool Write(int nZ, std::uint32_t adr, std::uint32_t len, const std::uint8_t* data, bool force,
             bool endsUndo);
  // One unit of the serial number a step changed: where in the area, where in the zone.
  struct SnUnit {
    std::uint32_t at, offset, length;
  };
  // The area after one step, with the units it changed in the order the carry ran; from the
  // number area holds when held, else from the buffer's.
  bool StepNumber(std::vector<std::uint8_t>& area, std::vector<SnUnit>& touched, bool held = false) const;
  bool FindFrom(unsigned nZ, std::uint64_t from, const std::uint8_t* pattern, int len);
  bool SwapZone(int nZ, int bits);
  void SwapDone();

  Zone zones_[kZoneCount];
  bool readOnly_ = false;
  bool locked_ = false;
  std::vector<HiddenStretch> hidden_;
  ErrorCode lastError_ = 0;
  bool lpc900ConfigFFF0_ = false;
  tgCaret caret_;
  tgSelection selection_;
  std::function<std::uint32_t()> random_;

  tgINCStruct inc_;
  bool incOn_ = false;
  int numberWrites_ = 0;
  std::uint64_t snStart_ = 0, snCount_ = 0;
  bool snLowOnly_ = false;

  tgSolidSection sections_[kMaxSolidSections];
  int sectionCount_ = 0;

  std::deque<UndoRecord> undo_;
  int undoLength_ = 0;
};

}  // namespace fb
