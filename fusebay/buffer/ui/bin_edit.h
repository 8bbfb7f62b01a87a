#pragma once
// TBinEdit: the fuse-map editor of PLD chips. Rows of "0"/"1" cells under the caption "Fuse Map",
// each row headed by the number of its first fuse; a caret moved by the keys and the mouse;
// typing 0 or 1 changes the fuse under it (red until overwritten), subject to OnProtectedChange.
// The map (CFuseMap), the view rules (CFuseView) and the JEDEC files are plain C++; this widget
// measures its font, draws what the view lists and turns Qt events into view calls.

#include <QFont>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/buffer/fuse_map/fuse_view.h"
#include "fusebay/controls/ui/caret_scroll_area.h"

namespace fb {

class TBinEdit : public TCaretScrollArea, private IFuseWindow {
  Q_OBJECT

 public:
  explicit TBinEdit(QWidget* parent = nullptr);
  ~TBinEdit() override;

  CFuseMap& Map() { return map_; }
  const CFuseMap& Map() const { return map_; }
  CFuseView& View() { return view_; }
  // The layout pass for the current font and size (painting runs it too).
  void Relayout();

  // ---- the map ----------------------------------------------------------------------------------
  int Size() const { return map_.Size(); }
  // Pairs (row length, row count) up to a pair with a member of 0 or below; false (old map kept)
  // for more than 16 pairs or a map too large.
  bool SetBuffSize(std::span<const int> geometry);
  void IniBuff(int value, bool repaint) { map_.IniBuff(value, repaint); }
  bool SetBinData(std::int64_t first, std::int64_t count, const std::uint8_t* fuses, bool force) {
    return map_.SetBinData(first, count, fuses, force);
  }
  bool GetBinData(std::int64_t first, std::int64_t count, std::uint8_t* out) const {
    return map_.GetBinData(first, count, out);
  }
  bool SetBinColData(std::int64_t col, std::int64_t firstRow, std::int64_t count, const std::uint8_t* fuses) {
    return map_.SetBinColData(col, firstRow, count, fuses);
  }
  bool GetBinColData(std::int64_t col, std::int64_t firstRow, std::int64_t count, std::uint8_t* out) const {
    return map_.GetBinColData(col, firstRow, count, out);
  }
  void GetCheckSum(std::string& text) const { map_.GetCheckSum(text); }
  void SetReadOnly(bool on) { map_.SetReadOnly(on); }
  bool GetReadOnly() const { return map_.GetReadOnly(); }
  void SetLocked(bool on) { map_.SetLocked(on); }
  bool GetLocked() const { return map_.GetLocked(); }

  // ---- JEDEC files ------------------------------------------------------------------------------
  // fuseCount (when given): the file's QF field, nullopt without one.
  bool LoadJEDFile(const std::filesystem::path& file, int& security, std::optional<std::uint64_t>* fuseCount = nullptr);
  std::size_t ParseFuseMap(std::string_view text, int& security);
  bool SaveJEDFile(const std::filesystem::path& file, std::string_view device, std::string_view maker, int fuseCount,
                   int pinCount) const;

  // ---- events -----------------------------------------------------------------------------------
  // (row, line, cModify, AllowChange); after typing cModify and AllowChange are read back.
  std::function<void(int row, int line, std::uint8_t& value, bool& allow)>& OnProtectedChange;
  std::function<void(int line, int row, int page)>& OnPositionChange;

  void AutoScrollTick() override;
  bool AutoScrolling() const { return view_.AutoScrolling(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int, int) override {}

 private:
  // IFuseWindow
  void TakeFocus() override;
  void StartRepeatTimer() override { StartRepeat(); }
  void StopRepeatTimer() override { StopRepeat(); }
  void ScrollBarsChanged() override { ScrollBarsChangedLater(); }

  void MakeFont();
  void FontChanged() override;
  void SyncScrollBars() override;

  CFuseMap map_;
  CFuseView view_{map_, *this};
  QFont paintFont_;
  int ascent_ = 0;
  bool fontMade_ = false;
  std::vector<FusePaintOp> ops_;
};

}  // namespace fb
