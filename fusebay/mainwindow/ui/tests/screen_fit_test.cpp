// Dialogs taller than a small screen fit the screen they open on: the part of them that scrolls
// gives up height and their buttons stay in reach; where the screen has room they are laid out
// whole. Run on the test platform's screen and on a small laptop's (1366x768), with pictures.

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <string>

#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/controls/ui/screen_fit.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb {
namespace {

using testing::MainWindowRig;
using testing::ModalAnswer;
using testing::Named;

// A control below or beside its window's edge cannot be reached.
bool InsideItsWindow(const QWidget& control) {
  const QWidget& window = *control.window();
  return window.rect().contains(QRect(control.mapTo(&window, QPoint(0, 0)), control.size()));
}

TEST(ScreenFit, TheLpc954ConfigurationDialogFitsTheScreenItOpensOn) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    MainWindowRig rig;
    rig.english = english;
    TfrmMain& w = rig.Start();
    ASSERT_EQ(w.SelectChip("NXP", "P89LPC954"), 1);
    auto answer = ModalAnswer::For<TfrmLpc900Config>([&](TfrmLpc900Config& d) {
      testing::Pump();
      const QRect screen = d.screen()->availableGeometry();
      EXPECT_TRUE(screen.contains(d.frameGeometry()))
          << "the dialog at " << d.frameGeometry().x() << "," << d.frameGeometry().y() << ", "
          << d.frameGeometry().width() << "x" << d.frameGeometry().height() << ", on a screen of "
          << screen.width() << "x" << screen.height();
      for (const char* button : {"BtnSetting", "BtnCancel"})
        EXPECT_TRUE(InsideItsWindow(*Named<QPushButton>(d, button))) << button;
      // Every section row can be reached, the last one too.
      auto* scrolled = d.findChild<QScrollArea*>("sbSettings");
      if (!scrolled) {
        ADD_FAILURE() << "nothing of the dialog scrolls";
        d.reject();
        return;
      }
      QScrollArea& rows = *scrolled;
      QCheckBox& last = *Named<QCheckBox>(d, "chkISP15");
      rows.ensureWidgetVisible(&last);
      EXPECT_TRUE(rows.viewport()->rect().contains(QRect(last.mapTo(rows.viewport(), QPoint(0, 0)), last.size())));
      const std::string shot = "lpc954-config-" + std::to_string(screen.width()) + "x" +
                               std::to_string(screen.height()) + (english ? "-en" : "-zh");
      testing::Pump();
      testing::SaveFormShot(d, shot + "-last-rows");
      rows.verticalScrollBar()->setValue(0);
      rows.horizontalScrollBar()->setValue(0);
      testing::Pump();
      testing::SaveFormShot(d, shot);
      // Where the screen has room, nothing scrolls.
      FitToScreen(d, QRect(0, 0, 2560, 2560));
      testing::Pump();
      EXPECT_EQ(d.height(), d.sizeHint().height());
      EXPECT_EQ(rows.verticalScrollBar()->maximum(), 0);
      EXPECT_EQ(rows.horizontalScrollBar()->maximum(), 0);
      d.reject();
    });
    Named<QToolButton>(w, "BtnConfig")->click();
    EXPECT_EQ(answer->answered(), 1);
    w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
  }
}

}  // namespace
}  // namespace fb
