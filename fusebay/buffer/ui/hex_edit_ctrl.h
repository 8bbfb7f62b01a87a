#pragma once
// THexEditCtrl: the control that owns the program's chip data buffer and shows it, the enabled
// zones one below the other as a single scrollable sheet of rows (title, address, hex bytes,
// characters, memo lines), with the serial-number area, the coloured sections, the selection and
// the caret. The buffer operations are the model's (CZoneBuffer), forwarded under their names;
// geometry and input rules are CHexLayout's and CHexInput's; this class measures, paints and
// turns Qt events into those calls.

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/buffer/clipboard_text.h"
#include "fusebay/buffer/hex_input.h"
#include "fusebay/buffer/hex_layout.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

class HexGlyphs;
class IUserPrompt;

class THexEditCtrl : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit THexEditCtrl(QWidget* parent = nullptr);
  ~THexEditCtrl() override;

  // The model itself, for the data-file readers and writers and for everything not forwarded.
  CZoneBuffer& Buffer() { return buffer_; }
  const CZoneBuffer& Buffer() const { return buffer_; }

  // --- zones and bytes -----------------------------------------------------------------------
  bool AssignZone(int nZ, const TZoneOption* option) { return buffer_.AssignZone(nZ, option); }
  void InitBuff(int nZ, en_ClearStyle style) { buffer_.InitBuff(nZ, style); }
  bool GetData(int nZ, std::uint32_t adr, std::uint32_t len, std::uint8_t* buf, bool flag = false) {
    return buffer_.GetData(nZ, adr, len, buf, flag);
  }
  bool SetData(int nZ, std::uint32_t adr, std::uint32_t len, const std::uint8_t* data, TColor colour,
               bool force) {
    return buffer_.SetData(nZ, adr, len, data, colour, force);
  }
  bool FillBlock(unsigned nZ, std::uint32_t bgnAdr, std::uint32_t len, int unitBytes, std::uint64_t value) {
    return buffer_.FillBlock(nZ, bgnAdr, len, unitBytes, value);
  }
  bool FillData(int style) { return buffer_.FillData(style); }
  void GetCheckSum(const int zoneSelectors[kZoneCount], bool includeExcluded, std::string& text) const {
    buffer_.GetCheckSum(zoneSelectors, includeExcluded, text);
  }
  void GetCRC(bool fourZones, std::string& text) const { buffer_.GetCRC(fourZones, text); }
  std::uint8_t GetWordStyleByte(int nZ, std::uint32_t offset, std::uint8_t byte) const {
    return buffer_.GetWordStyleByte(nZ, offset, byte);
  }
  bool ExchangeBuf(int bits) { return buffer_.ExchangeBuf(bits); }
  bool ExchangeBuf(int nZ, int bits) { return buffer_.ExchangeBuf(nZ, bits); }
  void SetTitle(int nZ, const std::string& line) { buffer_.SetTitle(nZ, line); }
  void SetTitle_Append(int nZ, const std::string& line) { buffer_.SetTitle_Append(nZ, line); }
  void SetMemo(int nZ, const std::vector<std::string>& lines) { buffer_.SetMemo(nZ, lines); }
  int GetZones(int& lastZone) const { return buffer_.GetZones(lastZone); }
  std::uint32_t GetZoneSizes(int nZ) const { return buffer_.GetZoneSizes(nZ); }
  std::uint32_t GetZoneBgnAdr(int nZ) const { return buffer_.GetZoneBgnAdr(nZ); }
  bool IfWordStyle(int nZ, std::uint32_t& bgnAdr) const { return buffer_.IfWordStyle(nZ, bgnAdr); }
  bool IfZoneNotEqu0xFF(int nZ) const { return buffer_.IfZoneNotEqu0xFF(nZ); }
  int GetBuff_Value_atAdr(int nZ, std::int64_t offset) const { return buffer_.GetBuff_Value_atAdr(nZ, offset); }
  int GetBuff_Property_atAdr(int nZ, std::int64_t offset) const {
    return buffer_.GetBuff_Property_atAdr(nZ, offset);
  }
  static bool IfReadOnlyData(int property) { return CZoneBuffer::IfReadOnlyData(property); }
  static bool IfNoCheckSumData(int property) { return CZoneBuffer::IfNoCheckSumData(property); }
  static void SetNoCheckSumData(int& property, bool on) { CZoneBuffer::SetNoCheckSumData(property, on); }
  int GetFocusZone() const { return buffer_.GetFocusZone(); }
  std::uint32_t GetCurrentFocusAdr() const { return buffer_.GetCurrentFocusAdr(); }
  ErrorCode GetLastEro() const { return buffer_.GetLastEro(); }
  bool IfLpc900ConfigFFF0() const { return buffer_.IfLpc900ConfigFFF0(); }
  void SetLpc900ConfigFFF0(bool on) { buffer_.SetLpc900ConfigFFF0(on); }
  void SetReadOnly(bool on) { buffer_.SetReadOnly(on); }
  bool GetReadOnly() const { return buffer_.GetReadOnly(); }
  void SetLocked(bool on) { buffer_.SetLocked(on); }
  bool GetLocked() const { return buffer_.GetLocked(); }

  // --- serial-number area and coloured sections ----------------------------------------------
  bool SetINCStruct(const tgINCStruct* inc) { return buffer_.SetINCStruct(inc); }
  void ClearINCStruct() { buffer_.ClearINCStruct(); }
  bool IfSNByte(int nZ, std::uint32_t offset) const { return buffer_.IfSNByte(nZ, offset); }
  bool AppendSolidSection(int nZ, std::uint32_t bgnAdr, std::uint32_t endAdr, TColor first, TColor frame) {
    return buffer_.AppendSolidSection(nZ, bgnAdr, endAdr, first, frame);
  }
  void ClearSolidSection() { buffer_.ClearSolidSection(); }

  // --- editing services ----------------------------------------------------------------------
  bool Increase() { return buffer_.Increase(); }
  int IncreaseAByte(std::int64_t byteAddress, int carryIn) { return buffer_.IncreaseAByte(byteAddress, carryIn); }
  int IncreaseAWord(std::int64_t byteAddress, int carryIn) { return buffer_.IncreaseAWord(byteAddress, carryIn); }
  bool AppendData(std::uint32_t offset) { return buffer_.AppendData(offset); }
  // Undo and redo give the caret back its place at the time of typing.
  bool UndoData() { return buffer_.UndoData(); }
  bool RedoData() { return buffer_.RedoData(); }
  void UndoZero() { buffer_.UndoZero(); }
  // The selection of the focused zone to the clipboard as "0x01,0x02,0xFF"; false when nothing
  // is selected, or when it takes a secret byte that is out of sight (below).
  bool Copy();
  // The clipboard's text written at the caret; false when there is none or the write is refused.
  bool Paste() { return ClipboardPaste(); }
  void ClipboardCopy(const char* text);
  bool ClipboardPaste();
  static std::string ConvertByteToChar(const std::uint8_t* data, int count) {
    return count > 0 ? fb::ConvertByteToChar(data, static_cast<std::size_t>(count)) : std::string();
  }
  bool ConvertStrToArray(const std::string& text) { return buffer_.ConvertStrToArray(text); }
  static bool IfHexStyle(const std::string& value) { return fb::IfHexStyle(value); }
  bool FindHexData(unsigned nZ, const std::uint8_t* pattern, int len) { return buffer_.FindHexData(nZ, pattern, len); }
  bool FindHexNext(unsigned nZ, const std::uint8_t* pattern, int len) { return buffer_.FindHexNext(nZ, pattern, len); }
  void SetSelectBlock(unsigned nZ, std::uint32_t offset, std::uint32_t len) { buffer_.SetSelectBlock(nZ, offset, len); }
  void MakeVisible(unsigned nZ, std::uint32_t byteAddress) { buffer_.MakeVisible(nZ, byteAddress); }
  void GetSelectRegion(int& nZ, std::uint32_t& lowAdr, std::uint32_t& highAdr) const {
    buffer_.GetSelectRegion(nZ, lowAdr, highAdr);
  }

  // --- the view ------------------------------------------------------------------------------
  // The zone buttons' pictures (the control draws its own until these are set).
  void SetPictureOpen(const QPixmap& picture);
  void SetPictureSave(const QPixmap& picture);
  // Freezes vertical scrolling by the bar, the wheel, drags and relative moves; placing the caret
  // still scrolls.
  void DisableVScroll(bool on);
  // Stretches of a zone kept out of sight while the buffer is locked (a protected project): the
  // keys and secrets a chip's configuration marks hidden. They are drawn as "*" and not copied.
  using SecretBytes = CZoneBuffer::HiddenStretch;
  void SetSecretBytes(std::vector<SecretBytes> secrets);
  // Whether the byte is drawn as "*" now.
  bool ShowsAsSecret(int zone, std::uint64_t offset) const;
  // Where the one message of the control goes (typing with the focus outside an empty zone);
  // without one, a message box.
  void SetPrompt(IUserPrompt* prompt) { prompt_ = prompt; }

  // The view's state, as laid out for the current size and contents.
  const CHexLayout& Layout();
  std::int64_t TopRow() { return Layout().TopRow(); }
  // The caret's box in viewport pixels; empty while it is not drawn.
  QRect CaretRect();
  bool AutoRepeating() const { return input_.AutoRepeating(); }
  // One tick of the drag auto-repeat (the timer's, callable by tests).
  void AutoRepeatTick();

  // --- events --------------------------------------------------------------------------------
  Observers<int, std::uint32_t>& OnProtectedChange;  // (zone, offset) after bytes changed
  Observers<int, std::uint32_t>& OnPositionChange;   // (zone, byte address of the caret)
  Observers<int, int>& OnZoneToolBar;                // (zone, 0 save / 1 open)

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  struct Fonts;

  void OnModelChange(ViewChange change);
  // Measures the fonts once, then fits the layout to the zones and the viewport.
  void Relayout();
  void SyncScrollBars();
  void UpdateCursor(const QPoint& at);
  // Typed text: each character as its code-page byte or bytes.
  void TypeText(const QString& text);
  void TypeByte(std::uint8_t byte);
  void RestartCaretBlink();
  void ShowMessage(const char* text);

  // Painting (hex_edit_paint.cpp).
  void Paint(QPainter& painter, const QRect& area);
  void PaintTitles(QPainter& painter, int z, std::int64_t r0, std::int64_t r1);
  void PaintDataRows(QPainter& painter, int z, std::int64_t r0, std::int64_t r1, const QRect& area);
  void PaintMarks(QPainter& painter, int z);
  void PaintMemo(QPainter& painter, int z, std::int64_t r0, std::int64_t r1);
  void PaintButtons(QPainter& painter, int z);
  void PaintCaret(QPainter& painter);

  CZoneBuffer buffer_;
  CHexLayout layout_;
  CHexInput input_{buffer_, layout_};
  std::unique_ptr<Fonts> fonts_;
  QPixmap pictureOpen_, pictureSave_, greyOpen_, greySave_;
  IUserPrompt* prompt_ = nullptr;

  QTimer repeatTimer_;
  QTimer blinkTimer_;
  bool caretPhase_ = true;
  bool syncingBars_ = false;
  int typing_ = 0;          // inside a typed byte's write
  int typedRepaints_ = 0;   // repaints the model asked for meanwhile
};

}  // namespace fb
