// The main window's side bar: the information pane is a side bar of three sections, empty until
// the project, serial-number and configuration views fill them.

#include <QDir>
#include <QDockWidget>

#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explore_text.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb {
namespace {

using testing::MainWindowRig;

void Save(const QImage& image, const QString& name) {
  const QByteArray root = qgetenv("FB_TEST_OUTPUT");
  if (root.isEmpty()) return;
  const QString dir = QString::fromLocal8Bit(root) + "/mainwindow";
  QDir().mkpath(dir);
  image.save(dir + "/" + name + ".png");
}

TEST(SideBar, ThreeSectionsInTheDock) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  auto* explorer = testing::Named<TExplorer>(w, "Explorer1");
  auto* dock = testing::Named<QDockWidget>(w, "pnlDrag");
  EXPECT_EQ(dock->widget(), explorer);
  EXPECT_EQ(explorer->Items(), 3);
  EXPECT_GE(explorer->width(), 173);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(explorer->SectionPanel(i)->isVisible()) << i;
    EXPECT_EQ(explorer->SectionPanel(i)->x(), (explorer->width() - 154) / 2);
  }
  // No project yet; the chip's serial-number and configuration sections are filled.
  EXPECT_EQ(explorer->List(0)->Items(), 0);
  EXPECT_TRUE(explorer->Title(0).isEmpty());
  EXPECT_EQ(explorer->List(1)->Items(), 1);
  EXPECT_FALSE(explorer->Title(2).isEmpty());
  EXPECT_FALSE(explorer->PictureExpand().isNull());
  EXPECT_FALSE(explorer->PictureItemSub().isNull());
  Save(dock->grab().toImage(), "side_bar");
  Save(w.grab().toImage(), "main_window");
}

// The configuration section shows each item's value in either language, whole: a value written
// out in English goes on in the rows below rather than end in "...".
TEST(SideBar, ConfigurationValuesShowInBothLanguages) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));  // one lock byte, unprotected
  auto* explorer = testing::Named<TExplorer>(w, "Explorer1");
  struct Case {
    const char* language;
    const char* title;
    const char* value;
  } cases[] = {
      {"cnsVersion", "加密位", "加密模式=无保护"},
      {"enVersion", "Lock bits", "Lock mode=No protection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    w.MenuItem(c.language)->trigger();
    testing::Pump();
    const TExploreList& list = *explorer->List(2);
    ASSERT_GE(list.GetListLines(), 2);
    bool title = false;
    EXPECT_EQ(list.Line(0, title), QString::fromUtf8(c.title));
    EXPECT_TRUE(title);
    // Each row within the width the list draws in (past it a row would end in "...").
    const ExploreText measure(&list, 0);
    const int room = list.width() - 10 - (15 + 5 + list.PictureMemo().width());
    QStringList rows;
    for (int k = 1; k < list.GetListLines(); ++k) {
      rows << list.Line(k, title);
      EXPECT_LE(measure.Width(rows.back()), room) << rows.back().toStdString();
    }
    EXPECT_EQ(rows.join(' '), QString::fromUtf8(c.value));
    Save(testing::Named<QDockWidget>(w, "pnlDrag")->grab().toImage(),
         QString("configuration-pane-") + (c.language[0] == 'e' ? "en" : "zh"));
  }
  w.MenuItem("cnsVersion")->trigger();
}

}  // namespace
}  // namespace fb
