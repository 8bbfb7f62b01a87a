/*
 * Drives a string grid, a draggable panel and a sliding control, and checks what they paint or
 * where they end up. The grid is sampled at cell rectangles it reports itself. The panel receives
 * hand-made mouse events through a small fixture, and its position is read after each step. The
 * slide is moved by setting the animation's time, so nothing waits for a real second to pass.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QVariantAnimation>

#include "fusebay/controls/ui/anti.h"
#include "fusebay/controls/ui/ne_string_grid.h"
#include "fusebay/controls/ui/scroll_panel.h"
#include "render_support.h"

namespace fb {
namespace {

const QColor kGridLine(0xC0, 0xC0, 0xC0);

TEST(TNEStringGrid, RecordsInMergedRowsUnderTheirCaptions) {
  TNEStringGrid grid;
  grid.resize(200, 220);
  EXPECT_EQ(grid.DefaultRowHeight(), 20 * grid.logicalDpiX() / 96);
  const QImage empty = testing::Render(grid);
  EXPECT_EQ(testing::CountNear(empty, grid.viewport()->geometry(), QColor(0xF0, 0xF0, 0xF0), 0), 0)
      << "no records: no cell drawn";

  // A record takes one row per value: 1 + 3 + 2 gives the 6 rows, and "Power" covers rows 1 to 3.
  ASSERT_TRUE(grid.AppendOneRecord("Name", {"Value"}));
  ASSERT_TRUE(grid.AppendOneRecord("Power", {"5 V", "3.3 V", "1.8 V"}));
  ASSERT_TRUE(grid.AppendOneRecord("Speed", {"fast", "slow"}));
  EXPECT_EQ(grid.RowCount(), 6);
  // Cropped to the viewport, so that cell rectangles can index the image directly.
  const QImage image = testing::Render(grid).copy(grid.viewport()->geometry());
  testing::SaveScreenshot(image, "ne_string_grid");

  const QRect caption = grid.CellRect(0, 0);
  EXPECT_TRUE(testing::Near(image.pixel(caption.right() - 2, caption.top() + 2), QColor(0xF0, 0xF0, 0xF0), 0));
  // Column 0 of rows 1..3 reads as one cell: no grid line between them, but the title in row 1.
  const QRect r1 = grid.CellRect(0, 1), r3 = grid.CellRect(0, 3);
  // bottom() is the last pixel inside a QRect, so the scan starts on the boundary below row 1 and
  // runs through row 2 to the boundary above row 3.
  for (int y = r1.bottom() + 1; y < r3.top(); ++y)
    EXPECT_TRUE(testing::Near(image.pixel(r1.right() - 2, y), Qt::white, 0)) << y;
  EXPECT_GT(testing::CountUnlike(image, r1, Qt::white), 0);
  EXPECT_EQ(testing::CountUnlike(image, grid.CellRect(0, 2), Qt::white), 0);
  // Column 1 keeps its lines; row 3 ends the record, where the line shows again.
  EXPECT_TRUE(testing::Near(image.pixel(grid.CellRect(1, 1).center().x(), r1.bottom() + 1), kGridLine, 0));
  EXPECT_GT(testing::CountUnlike(image, grid.CellRect(1, 3), Qt::white), 0);

  // Clearing drops the records but keeps the row count, so the sign of success is that no cell
  // grey is painted.
  grid.ClearRecord();
  EXPECT_EQ(grid.RowCount(), 6) << "the rows stay";
  const QImage cleared = testing::Render(grid);
  EXPECT_EQ(testing::CountNear(cleared, cleared.rect(), QColor(0xF0, 0xF0, 0xF0), 0), 0);

  // Seventeen values are refused as a whole: no part of the record is stored.
  EXPECT_FALSE(grid.AppendOneRecord("many", QStringList(17, "x")));
  EXPECT_EQ(grid.Records().RecordCount(), 0);
}

// A 200 x 200 parent with the panel inside it. The parent owns the panel and is declared first,
// because the panel's constructor already needs it.
struct Pan {
  QWidget parent;
  TScrollPanel* panel;
  Pan(QRect place) : panel(new TScrollPanel(&parent)) {
    parent.resize(200, 200);
    parent.move(300, 300);
    panel->setGeometry(place);
    parent.show();
  }
  // Positions are relative to the panel, so the same position means another screen point once the
  // panel has moved. Moves carry the left button as held even when no press came before.
  void Mouse(QEvent::Type type, QPoint pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, panel->mapToGlobal(pos), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &e);
  }
};

TEST(TScrollPanel, DraggedUntilItsEdgeComesIn) {
  Pan pan(QRect(-50, -100, 300, 400));
  EXPECT_EQ(pan.panel->cursor().shape(), Qt::OpenHandCursor);
  std::vector<int> seenTops;
  // Records the panel's top at the time of the callback, which tells whether the panel moved
  // before or after it.
  pan.panel->OnMouseMoved = [&](QObject* sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    EXPECT_EQ(sender, pan.panel);
    seenTops.push_back(pan.panel->y());
  };
  pan.Mouse(QEvent::MouseButtonPress, {10, 200});
  EXPECT_EQ(pan.panel->cursor().shape(), Qt::ClosedHandCursor);
  // From y = 200 to 50 is -150, so the top goes from -100 to -250. The bottom edge is then at 150,
  // inside the 200 high parent, and the next move snaps the top to 200 - 400 + 2 = -198 and ends
  // the drag.
  pan.Mouse(QEvent::MouseMove, {10, 50});
  EXPECT_EQ(pan.panel->pos(), QPoint(-50, -250));
  pan.Mouse(QEvent::MouseMove, {10, 40});
  EXPECT_EQ(pan.panel->y(), -198);
  pan.Mouse(QEvent::MouseMove, {10, 0});
  EXPECT_EQ(pan.panel->y(), -198) << "stopped until the next press";
  EXPECT_EQ(seenTops, (std::vector<int>{-250, -198, -198})) << "callbacks after the panel moved";
  pan.Mouse(QEvent::MouseButtonRelease, {10, 0});
  EXPECT_EQ(pan.panel->cursor().shape(), Qt::OpenHandCursor);
  EXPECT_FALSE(pan.panel->Pan().Dragging());

  // Above the panel the pointer reads negative, not as a number near 65536.
  pan.Mouse(QEvent::MouseButtonPress, {100, 10});
  // The new press allows dragging again: 10 to -20 is -30, and -198 becomes -228.
  pan.Mouse(QEvent::MouseMove, {100, -20});
  EXPECT_EQ(pan.panel->y(), -228);
}

TEST(TScrollPanel, SmallerThanItsParentJumpsBetweenStops) {
  // With no press sent, two equal moves take the panel from one stop to the other; 102 is 200 -
  // 100 + 2.
  Pan pan(QRect(20, 20, 100, 100));
  pan.Mouse(QEvent::MouseMove, {5, 5});
  EXPECT_EQ(pan.panel->pos(), QPoint(-1, -1));
  pan.Mouse(QEvent::MouseMove, {5, 5});
  EXPECT_EQ(pan.panel->pos(), QPoint(102, 102));
}

TEST(TAnti, SlidesIntoViewInOneSecond) {
  QWidget parent;
  parent.resize(200, 100);
  parent.move(300, 300);
  auto* anti = new TAnti(&parent);
  anti->setObjectName("Anti1");
  anti->setGeometry(10, 10, 120, 60);
  // Hidden explicitly, as showing the parent would otherwise show the child too and the visibility
  // check would prove nothing.
  anti->hide();
  parent.show();
  anti->Anti();
  EXPECT_TRUE(anti->isVisible());
  EXPECT_EQ(anti->Slide()->duration(), 1000);
  // Half of the 1000 ms shows half of the 60 pixel height.
  anti->Slide()->setCurrentTime(500);
  EXPECT_EQ(anti->Shown(), 30);
  EXPECT_EQ(anti->mask().boundingRect(), QRect(0, 30, 120, 30)) << "the bottom half shows";
  // At the end the mask is removed, not set to full size; the geometry is the one set at the
  // start, since the mask does the sliding.
  anti->Slide()->setCurrentTime(1000);
  EXPECT_EQ(anti->Slide()->state(), QAbstractAnimation::Stopped);
  EXPECT_TRUE(anti->mask().isEmpty());
  EXPECT_EQ(anti->Shown(), 60);
  EXPECT_EQ(anti->geometry(), QRect(10, 10, 120, 60));
  const QImage image = testing::Render(*anti);
  testing::SaveScreenshot(image, "anti");
  const QRect ink = testing::InkBox(image, image.rect(), Qt::white);
  EXPECT_LE(ink.left(), 2);
  EXPECT_LE(ink.top(), 4) << "the name at the top left";
}

}  // namespace
}  // namespace fb
