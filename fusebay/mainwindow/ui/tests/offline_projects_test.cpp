// The offline-project command in the main window: its menu item opens the save dialog, and a
// cancelled dialog leaves the chip as it was.

#include <QAction>
#include <QPushButton>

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

}  // namespace
}  // namespace fb
