// The main window's side bar: the information pane is a side bar of three sections, empty until
// the project, serial-number and configuration views fill them.

#include <QDir>
#include <QDockWidget>

#include "fusebay/controls/ui/explore_list.h"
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

}  // namespace
}  // namespace fb
