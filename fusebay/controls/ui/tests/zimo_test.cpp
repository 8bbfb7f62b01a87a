/*
 * Exercises a control that edits a matrix of pixels: clicking and painting cells, scrolling,
 * turning text into rows, and drawing. Most cases create the control, set its rows and columns or
 * add text, send events and then read the matrix back. By default the display is transposed, so
 * matrix rows run across the screen; switching to horizontal display swaps the axes, and expected
 * coordinates swap with it. Scroll ranges settle after a paint, so scrolling cases show the
 * control and let events run before looking at the bars.
 */
#include "fusebay/controls/ui/zimo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include "render_support.h"

namespace fb {
namespace {

// The caller says what is held, since that alone separates painting from mere pointing during a
// move.
void ZimoMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The delta goes in as an angle, where 120 is one notch of an ordinary wheel; the pixel delta
// stays null.
void Wheel(QWidget* w, int delta) {
  QWheelEvent e(QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// The centre of screen cell (x-index i, y-index j) at the default cell size and no scrolling.
QPoint Cell(int i, int j, int space = 8) { return {2 + i * space + space / 2, 2 + j * space + space / 2}; }

// Takes rows before columns, while the control names them vertical and horizontal pixels.
struct Editor {
  TZimo zimo{nullptr};
  Editor(int w, int h, int rows, int cols) {
    zimo.resize(w, h);
    zimo.SetHPixels(cols);
    zimo.SetVPixels(rows);
  }
  void Show() {
    (void)testing::Render(zimo);
    QApplication::processEvents();  // the bars are set after the paint
  }
};

TEST(TZimo, MouseTogglesAndPaintsThePixelInTheCell) {
  Editor e(200, 200, 8, 8);
  QSignalSpy position(&e.zimo, &TZimo::OnPositionChange);
  // Transposed (the default): screen column 3, line 5 shows row 3, column 5.
  ZimoMouse(&e.zimo, QEvent::MouseButtonPress, Cell(3, 5), Qt::LeftButton);
  EXPECT_TRUE(e.zimo.Matrix().Pixel(3, 5));
  // Must stop on a missing signal, because the next lines index the first one. The signal gives
  // the column first, then the row.
  ASSERT_EQ(position.count(), 1);
  EXPECT_EQ(position[0][0].toInt(), 5);
  EXPECT_EQ(position[0][1].toInt(), 3);
  ZimoMouse(&e.zimo, QEvent::MouseButtonPress, Cell(3, 5), Qt::LeftButton);
  EXPECT_FALSE(e.zimo.Matrix().Pixel(3, 5)) << "a second click clears it";

  e.zimo.SetHorizonDisplay(true);
  ZimoMouse(&e.zimo, QEvent::MouseButtonPress, Cell(3, 5), Qt::LeftButton);
  EXPECT_TRUE(e.zimo.Matrix().Pixel(5, 3));
  // The margin belongs to cell 0.
  ZimoMouse(&e.zimo, QEvent::MouseButtonPress, {0, 1}, Qt::LeftButton);
  EXPECT_TRUE(e.zimo.Matrix().Pixel(0, 0));

  // Moving with the button down paints; without it only reports.
  position.clear();
  ZimoMouse(&e.zimo, QEvent::MouseMove, Cell(6, 1), Qt::LeftButton);
  // Painting the same cell again still reports: two painting moves and one plain move make the 3
  // signals.
  ZimoMouse(&e.zimo, QEvent::MouseMove, Cell(6, 1), Qt::LeftButton);
  EXPECT_TRUE(e.zimo.Matrix().Pixel(1, 6)) << "painting sets, never toggles";
  ZimoMouse(&e.zimo, QEvent::MouseMove, Cell(7, 1), Qt::NoButton);
  EXPECT_FALSE(e.zimo.Matrix().Pixel(1, 7));
  EXPECT_EQ(position.count(), 3);

  // Outside the matrix nothing happens and nothing is reported.
  position.clear();
  // Index 8 is the first one past an 8 x 8 matrix, so this tests the exact edge.
  ZimoMouse(&e.zimo, QEvent::MouseButtonPress, Cell(8, 1), Qt::LeftButton);
  ZimoMouse(&e.zimo, QEvent::MouseMove, Cell(1, 9), Qt::LeftButton);
  EXPECT_EQ(position.count(), 0);

  // Cells of no size count as one pixel.
  e.zimo.SetSpace(0);
  EXPECT_EQ(e.zimo.Space(), 1);
  // With one pixel cells and a margin of 2, x = 5 is column 3 and y = 4 is row 2.
  ZimoMouse(&e.zimo, QEvent::MouseButtonPress, {5, 4}, Qt::LeftButton);
  EXPECT_TRUE(e.zimo.Matrix().Pixel(2, 3));
}

TEST(TZimo, ScrollRangesFollowTheDisplay) {
  // 20 rows and 4 columns: extents 170 and 42, in a control 150 wide and 300 high.
  Editor e(150, 300, 20, 4);
  e.zimo.SetHorizonDisplay(true);
  e.Show();
  // An extent is cells * 8 + 10: 42 fits the width of 150 and 170 fits the height of 300, so both
  // ranges are 0.
  EXPECT_EQ(e.zimo.HScrollRange(), 0);
  EXPECT_EQ(e.zimo.VScrollRange(), 0);
  EXPECT_FALSE(e.zimo.HorizontalScrollBar()->isVisible());
  EXPECT_FALSE(e.zimo.VerticalScrollBar()->isVisible());

  e.zimo.SetHorizonDisplay(false);
  e.Show();
  // Transposed, the 170 runs across and exceeds 150, while 42 fits the height. The range is the
  // whole extent, not the part that overflows.
  EXPECT_EQ(e.zimo.HScrollRange(), 170);
  EXPECT_EQ(e.zimo.VScrollRange(), 0);
  EXPECT_TRUE(e.zimo.HorizontalScrollBar()->isVisible());
  EXPECT_FALSE(e.zimo.VerticalScrollBar()->isVisible());
  // The bar's page step is half the control's width of 150.
  EXPECT_EQ(e.zimo.HorizontalScrollBar()->pageStep(), 75);
}

TEST(TZimo, PagesByItsHeightAndWheelsByPixels) {
  Editor e(150, 200, 100, 8);  // 810 pixels of rows in 200
  e.zimo.SetHorizonDisplay(true);
  e.Show();
  ASSERT_EQ(e.zimo.VScrollRange(), 810);
  QScrollBar* bar = e.zimo.VerticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  // A page action moves by the full height of 200, and the bar's own value must follow the
  // control's position.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(e.zimo.VScrollPosition(), 200);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(e.zimo.VScrollPosition(), 400);
  EXPECT_EQ(bar->value(), 400);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(e.zimo.VScrollPosition(), 200);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(e.zimo.VScrollPosition(), 201);
  // Five pages from 201 would reach 1201; the position stops at 710, which is 810 less half the
  // height.
  for (int i = 0; i < 5; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(e.zimo.VScrollPosition(), 710) << "the last page";

  Wheel(&e.zimo, 120);
  EXPECT_EQ(e.zimo.VScrollPosition(), 709) << "away from the user: up one pixel";
  // Two steps down from 709 would give 711, so the second one is held at the end.
  Wheel(&e.zimo, -120);
  Wheel(&e.zimo, -120);
  EXPECT_EQ(e.zimo.VScrollPosition(), 710);
  e.zimo.SetScrollPositionY(0, true);
  Wheel(&e.zimo, 240);
  EXPECT_EQ(e.zimo.VScrollPosition(), 0) << "never above the top";

  // Scrolled, the pointer finds the cell under it.
  e.zimo.SetScrollPositionY(16, true);
  int row = -1, col = -1;
  e.zimo.GetRowColFromPoint(Cell(1, 0), row, col);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 1);
}

TEST(TZimo, TooSmallSidesBecomeAHundred) {
  TZimo zimo(nullptr);
  // Shown first, as Qt puts off the resize event of a hidden widget.
  zimo.show();
  zimo.resize(5, 200);
  // Sides are corrected separately: 5 becomes 100 and the 200 is kept.
  EXPECT_EQ(zimo.size(), QSize(100, 200));
  zimo.resize(300, 9);
  EXPECT_EQ(zimo.size(), QSize(300, 100));
}

TEST(TZimo, TextRenderedInTheControlsFont) {
  TZimo zimo(nullptr);
  QFont font("DejaVu Sans");
  font.setPointSize(9);
  zimo.setFont(font);
  const QFont render = zimo.RenderFont();
  // 9 * 96 / 72 = 12. The metrics below come from this font, so expected sizes match what is
  // rendered.
  EXPECT_EQ(render.pixelSize(), 12) << "9 points at 96 dpi";
  const QFontMetrics metrics(render);

  // The wide text goes first: it sets the column count, which the narrower "i" must leave alone.
  ASSERT_TRUE(zimo.AddData("WWWW", 0, 0));
  EXPECT_EQ(zimo.GetVPixels(), metrics.height());
  EXPECT_EQ(zimo.GetHPixels(), metrics.horizontalAdvance("WWWW"));
  // A narrower text is appended below, left-aligned.
  const int first = zimo.GetVPixels();
  ASSERT_TRUE(zimo.AddData("i", 0, 0));
  EXPECT_EQ(zimo.GetVPixels(), 2 * first);
  const int iWidth = metrics.horizontalAdvance("i");
  // Without this flag the loop would also pass if no pixel had been set.
  bool inked = false;
  for (int r = first; r < zimo.GetVPixels(); ++r)
    for (int c = 0; c < zimo.GetHPixels(); ++c)
      if (zimo.Matrix().Pixel(r, c)) {
        inked = true;
        EXPECT_LT(c, iWidth);
      }
  EXPECT_TRUE(inked);

  // The common blank margins of the characters trim the rows they all leave empty.
  int top = -1, bottom = -1;
  zimo.MaxHeight("ab", top, bottom);
  EXPECT_GT(top, 0);
  EXPECT_GT(bottom, 0);
  EXPECT_LT(top + bottom, metrics.height());
  // Emptied first, so that the row count below belongs to "ab" alone.
  zimo.ClearBuff();
  ASSERT_TRUE(zimo.AddData("ab", top, bottom));
  EXPECT_EQ(zimo.GetVPixels(), metrics.height() - top - bottom);
  // The margins are those common to both characters, so after trimming at least one of them has
  // ink in the first row and one in the last.
  EXPECT_FALSE(zimo.IfRowNull(0));
  EXPECT_FALSE(zimo.IfRowNull(zimo.GetVPixels() - 1));
}

TEST(TZimo, TextThatGivesNoRowsAppendsNothing) {
  TZimo zimo(nullptr);
  ASSERT_TRUE(zimo.AddData("A", 0, 0));
  const int rows = zimo.GetVPixels(), cols = zimo.GetHPixels();
  int top = 0, bottom = 0;
  zimo.MaxHeight("", top, bottom);
  // With no character to measure, both margins come back as 0xFFFFFF; they are used below as a
  // trim far larger than the text.
  EXPECT_EQ(top, 0xFFFFFF);
  EXPECT_EQ(bottom, 0xFFFFFF);
  struct Case {
    QString text;
    int top, bottom;
  };
  // The last two cases trim exactly the height of one line, from the top alone and split as 5 +
  // (rows - 5). Nothing is left to append, yet the call reports success.
  for (const auto& c : {Case{"", 0, 0}, Case{QString(QChar(0x200B)), 0, 0} /* no width */,
                        Case{"B", top, bottom}, Case{"B", rows, 0}, Case{"B", 5, rows - 5}}) {
    EXPECT_TRUE(zimo.AddData(c.text, c.top, c.bottom)) << c.top << "," << c.bottom;
    EXPECT_EQ(zimo.GetVPixels(), rows) << c.top << "," << c.bottom;
    EXPECT_EQ(zimo.GetHPixels(), cols);
  }
  // A lone half of a surrogate pair at the end is a character of its own.
  zimo.MaxHeight(QString("A") + QChar(0xD83D), top, bottom);
  EXPECT_LT(top, 0xFFFFFF);

  // At 1000 rows a further line is refused and the count stays put, while empty text still
  // succeeds because it adds nothing.
  zimo.SetVPixels(1000);
  EXPECT_FALSE(zimo.AddData("A", 0, 0));
  EXPECT_EQ(zimo.GetVPixels(), 1000);
  EXPECT_TRUE(zimo.AddData("", 0, 0));
}

TEST(TZimo, PaintsCellsAndGridInBothDisplays) {
  Editor e(120, 100, 3, 5);
  e.zimo.Matrix().SetPixel(1, 4, true);
  const QColor grey(0x80, 0x80, 0x80);
  // Transposed: pixel (1, 4) in screen column 1, line 4; its square starts one pixel in.
  QImage image = testing::Render(e.zimo);
  EXPECT_TRUE(testing::Near(image.pixel(2 + 8 + 1, 2 + 32 + 1), Qt::black, 0));
  EXPECT_TRUE(testing::Near(image.pixel(2 + 8 + 7, 2 + 32 + 7), Qt::black, 0));
  EXPECT_TRUE(testing::Near(image.pixel(2 + 8, 2 + 32 + 3), grey, 0)) << "grid line";
  // The grid line takes the first pixel of an 8 pixel cell both ways, leaving 7 x 7 = 49 black
  // ones.
  EXPECT_EQ(testing::CountNear(image, image.rect(), Qt::black, 0), 49);
  EXPECT_TRUE(testing::Near(image.pixel(2 + 3 * 8 + 1, 10), Qt::white, 0)) << "no grid past the matrix";

  e.zimo.SetHorizonDisplay(true);
  e.zimo.SetShowGrid(false);
  image = testing::Render(e.zimo);
  // Without the grid the square is the full 8 x 8. Now column 4 gives x = 2 + 32 + 1 and row 1
  // gives y = 2 + 8 + 1.
  EXPECT_EQ(testing::InkBox(image, image.rect(), Qt::white, 0), QRect(2 + 32 + 1, 2 + 8 + 1, 8, 8));
}

TEST(TZimo, Screenshot) {
  QWidget host;
  host.resize(660, 300);
  host.setAutoFillBackground(true);
  QFont font("DejaVu Sans");
  font.setPointSize(9);
  auto* across = new TZimo(&host);
  auto* down = new TZimo(&host);
  across->setGeometry(5, 5, 420, 290);
  down->setGeometry(435, 5, 220, 290);
  for (TZimo* z : {across, down}) {
    // The font is set before measuring, since the margins and the rendered text both depend on it.
    z->setFont(font);
    int top, bottom;
    z->MaxHeight("Fuse", top, bottom);
    ASSERT_TRUE(z->AddData("Fuse", top, bottom));
    // Trimmed by the margins measured for "Fuse", so both lines get the same height.
    ASSERT_TRUE(z->AddData("bay", top, bottom));
  }
  across->SetHorizonDisplay(true);
  across->SetSpace(12);
  (void)testing::Render(host);
  QApplication::processEvents();
  // Rendered a second time, because the scroll bars are set after the first paint.
  const QImage image = testing::Render(host);
  testing::SaveScreenshot(image, "glyph_editor");
  EXPECT_GT(testing::CountNear(image, across->geometry(), Qt::black, 0), 0);
  EXPECT_GT(testing::CountNear(image, down->geometry(), Qt::black, 0), 0);
}

}  // namespace
}  // namespace fb
