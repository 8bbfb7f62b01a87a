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

TEST(SideBar, ThreeEmptySectionsInTheDock) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_NE(w.Explorer1, nullptr);
  EXPECT_EQ(w.pnlDrag->widget(), w.Explorer1);
  EXPECT_EQ(w.Explorer1->Items(), 3);
  EXPECT_GE(w.Explorer1->width(), 173);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(w.Explorer1->SectionPanel(i)->isVisible()) << i;
    EXPECT_EQ(w.Explorer1->SectionPanel(i)->x(), (w.Explorer1->width() - 154) / 2);
    EXPECT_EQ(w.Explorer1->List(i)->Items(), 0);
    EXPECT_TRUE(w.Explorer1->Title(i).isEmpty());
  }
  EXPECT_FALSE(w.Explorer1->PictureExpand().isNull());
  EXPECT_FALSE(w.Explorer1->PictureItemSub().isNull());
  Save(w.pnlDrag->grab().toImage(), "side_bar");
  Save(w.grab().toImage(), "main_window");
}

}  // namespace
}  // namespace fb
