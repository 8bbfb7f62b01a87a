#pragma once
// Helpers for the single-buffer editor's tests: the model as the plug-in form sets it (4 lines of
// 8 bytes, two additional bytes), a view over it with a fixed character cell, and byte helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fusebay/buffer/single_hex/hex_edit_view.h"
#include "fusebay/buffer/tests/buffer_fixture.h"

namespace fb::testing {

// A window that remembers what the view asked of it.
struct FakeHexWindow : IHexEditWindow {
  void TakeFocus() override { ++focusTaken; }
  void PutClipboard(const std::string& text) override { clipboard = text; }
  std::string GetClipboard() override { return clipboard; }
  void StartRepeatTimer() override { timer = true; }
  void StopRepeatTimer() override { timer = false; }
  std::string clipboard;
  int focusTaken = 0;
  bool timer = false;
};

// bytesPerLine x fullLines of main data, the rest as the model's defaults.
inline void Shape(CHexEditModel& m, int bytesPerLine, int fullLines, int lastLine = 0) {
  m.SetBytesPerLine(bytesPerLine);
  m.ApplyLayout();
  m.SetLastLines(lastLine);
  m.ModifyDisplayMainSize(fullLines);
}

inline ByteVec Values(const CHexEditModel& m, std::int64_t first, std::int64_t count) {
  ByteVec out;
  for (std::int64_t c = first; c < first + count; ++c) out.push_back(m.Cell(c)->value);
  return out;
}

inline ByteVec AllValues(const CHexEditModel& m) { return Values(m, 0, m.Total()); }

inline void Put(CHexEditModel& m, std::int64_t cell, const ByteVec& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) m.MutableCell(cell + static_cast<std::int64_t>(i))->value = bytes[i];
}

// The view over a 4 x 8 model, laid out with an 8 x 14 pixel cell (lines of 16 pixels) in a
// client area of the given size, with the input focus.
class HexViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shape(model, 8, 4);
    model.SetAdditionalFlag(true);
    Relayout(400, 300);
    view.FocusIn(true);
  }
  void Relayout(int width, int height) {
    view.SetMetrics(8, false, 14);
    view.SetClientSize(width, height);
    view.Layout();
  }
  // The middle of a byte's first (or second) hex digit, or of its character, on a visible line.
  int X(int col, bool second = false) const { return view.HexColumnX(col) + (second ? 12 : 4) - view.Hs(); }
  int AsciiX(int col) const { return view.AsciiX() + col * 8 + 4 - view.Hs(); }
  int Y(std::int64_t line) const { return view.DataTop() + static_cast<int>(line - view.Top()) * 16 + 8; }
  void Type(const std::string& text) {
    for (char c : text) view.TypeChar(static_cast<std::uint8_t>(c), false);
  }
  std::int64_t FocusCell() const { return model.CellOf(model.focus); }
  std::int64_t EndCell() const { return model.CellOf(model.selEnd); }

  CHexEditModel model;
  FakeHexWindow window;
  CHexEditView view{model, window};
};

}  // namespace fb::testing
