// The offline-project command in the main window: its menu item opens the save dialog, and a
// cancelled dialog leaves the chip as it was.

#include <QAction>
#include <QPushButton>
#include <string>
#include <vector>

#include "fusebay/link/basic_info.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/projects/ui/frm_off_save_to.h"

namespace fb {
namespace {

TEST(OfflineProjects, MenuItemOpensTheSaveDialog) {
  testing::MainWindowRig rig;
  TfrmMain& w = rig.Start();
  auto* item = w.findChild<QAction*>("menuOfflineProjectSave");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  ASSERT_NE(w.pBasicInfo(), nullptr);
  const int block = w.pBasicInfo()->WriteBlockSize;
  auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([](TfrmOffSaveTo& d) { testing::Named<QPushButton>(d, "BtnClose")->click(); });
  item->trigger();
  EXPECT_EQ(answer->answered(), 1);
  EXPECT_TRUE(rig.prompt.asked.empty());
  EXPECT_EQ(w.pBasicInfo()->WriteBlockSize, block);
}

// The save dialog opens at one place over the window, in either language and however often it
// opens: placed with the size its captions give it, not with the size it had before they were
// translated, and each time a framed dialog window of the main window (never a frameless one, nor
// a child drawn into the window's top-left corner).
TEST(OfflineProjects, TheSaveDialogOpensAtOnePlaceEveryTime) {
  testing::MainWindowRig rig;
  TfrmMain& w = rig.Start();
  std::vector<QPoint> centres;
  for (const char* language : {"cnsVersion", "enVersion"}) {
    w.MenuItem(language)->trigger();
    for (int time = 1; time <= 2; ++time) {
      auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([&](TfrmOffSaveTo& d) {
        testing::Pump();
        EXPECT_TRUE(d.isWindow()) << language << " " << time;
        EXPECT_EQ(d.windowType(), Qt::Dialog) << language << " " << time;
        EXPECT_EQ(d.parentWidget(), &w) << language << " " << time;
        EXPECT_FALSE(d.windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)) << language << " " << time;
        // Centred over the window (the placement allows for a title bar it cannot measure).
        EXPECT_LE((d.frameGeometry().center() - w.frameGeometry().center()).manhattanLength(), 64)
            << language << " " << time << ": " << d.x() << "," << d.y();
        centres.push_back(d.geometry().center());
        if (time == 2) testing::SaveFormShot(d, std::string("offline-dialog-again-") + (language[0] == 'e' ? "en" : "zh"));
        testing::Named<QPushButton>(d, "BtnClose")->click();
      });
      w.findChild<QAction*>("menuOfflineProjectSave")->trigger();
      ASSERT_EQ(answer->answered(), 1);
    }
  }
  w.MenuItem("cnsVersion")->trigger();
  ASSERT_EQ(centres.size(), 4u);
  for (const QPoint& c : centres)
    EXPECT_LE((c - centres[0]).manhattanLength(), 2) << c.x() << "," << c.y() << " against " << centres[0].x();
}

}  // namespace
}  // namespace fb
