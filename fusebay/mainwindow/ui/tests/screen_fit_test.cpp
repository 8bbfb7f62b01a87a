// Windows taller than a small screen fit the screen they open on: the part of them that scrolls
// gives up height and their buttons stay in reach; where the screen has room they are laid out
// whole. Run on the test platform's screen and on a small laptop's (1366x768), with pictures.

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <string>

#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/controls/ui/screen_fit.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/ui/frm_hcs301.h"
#include "fusebay/operations/ui/frm_program.h"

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

std::string Geometry(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

// Named controls of a window that cover each other, as "a over b" texts, and captions narrower
// than they ask to be, as "name: needs x px, has y" texts.
std::vector<std::string> LayoutFaults(QWidget& window) {
  std::vector<std::string> found;
  std::vector<QWidget*> controls;
  for (QWidget* w : window.findChildren<QWidget*>())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && w->isVisibleTo(&window))
      controls.push_back(w);
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      if (controls[i]->parentWidget() == controls[j]->parentWidget() &&
          controls[i]->geometry().intersects(controls[j]->geometry()))
        found.push_back(controls[i]->objectName().toStdString() + " over " + controls[j]->objectName().toStdString());
  for (QWidget* w : controls) {
    int need = 0;
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().isEmpty())
      need = label->sizeHint().width();
    else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
      need = button->sizeHint().width();
    else if (auto* group = qobject_cast<QGroupBox*>(w); group && !group->title().isEmpty())
      need = group->minimumSizeHint().width();
    if (need > w->width())
      found.push_back(w->objectName().toStdString() + ": needs " + std::to_string(need) + " px, has " +
                      std::to_string(w->width()));
  }
  return found;
}

// The HCS301's counter dialog (from the program dialog's serial-number box) and its configuration
// form show every caption whole, in either language and at their smallest, with no control over
// another.
TEST(ScreenFit, TheHcs301DialogAndFormShowEveryCaptionWhole) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    MainWindowRig rig;
    rig.english = english;
    TfrmMain& w = rig.Start();
    ASSERT_EQ(w.SelectChip("MICROCHIP", "HCS301"), 1);
    const QRect screen = w.screen()->availableGeometry();
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    const std::string language = english ? "-en" : "-zh";
    auto check = [&](QWidget& d, const std::string& shot) {
      testing::Pump();
      EXPECT_TRUE(screen.contains(d.frameGeometry())) << Geometry(d.frameGeometry());
      std::vector<std::string> faults = LayoutFaults(d);
      EXPECT_TRUE(faults.empty()) << d.objectName().toStdString() << ": " << faults.front();
      testing::SaveFormShot(d, shot);
      d.resize(d.minimumSizeHint());
      testing::Pump();
      faults = LayoutFaults(d);
      EXPECT_TRUE(faults.empty()) << d.objectName().toStdString() << " at its smallest: " << faults.front();
      testing::SaveFormShot(d, shot + "-smallest");
    };
    int shown = 0;
    // The counter's dialog opens as the box is ticked, or as its remembered tick is restored.
    auto settings = ModalAnswer::For<TfrmHCS301>([&](TfrmHCS301& s) {
      ++shown;
      check(s, "hcs301-dialog-" + size + language);
      EXPECT_TRUE(testing::CaptionsFitWhenWide(s, "hcs301-dialog-" + size + language + "-wide"));
      s.reject();
    });
    auto program = ModalAnswer::For<TfrmProgram>([&](TfrmProgram& d) {
      if (!settings->answered()) {
        Named<QCheckBox>(d, "ckbINC")->setChecked(false);
        Named<QCheckBox>(d, "ckbINC")->click();
      }
      d.reject();
    });
    w.MenuItem("menuProgram")->trigger();
    EXPECT_EQ(program->answered(), 1);
    auto form = ModalAnswer::For<QDialog>([&](QDialog& f) {
      ++shown;
      EXPECT_EQ(f.objectName(), "frmSetform");
      check(f, "hcs301-form-" + size + language);
      f.reject();
    });
    Named<QToolButton>(w, "BtnConfig")->click();
    EXPECT_EQ(shown, 2);
    if (english) w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
  }
}

// The chips with the tallest main window: the most operation buttons in the side bar (nine for
// the first, eight for the others).
constexpr std::pair<const char*, const char*> kTallestChips[] = {
    {"INFINEON", "XC888"}, {"AMIC", "A25L016"}, {"MICROCHIP", "PIC16F628A"}};

// What a window manager's title bar and borders take of the screen around a window.
constexpr QSize kTitleAndBorders(16, 40);

TEST(ScreenFit, TheMainWindowFitsTheScreenWithEveryButtonInReach) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    MainWindowRig rig;
    rig.english = english;
    TfrmMain& w = rig.Start();
    auto& column = *Named<QScrollArea>(w, "sbButtons");
    QWidget& buttons = *Named<QWidget>(w, "pnl1");
    // Restored from maximised, it keeps to the room a desktop leaves it.
    w.showNormal();
    testing::Pump();
    const QSize room = w.screen()->availableGeometry().size() - kTitleAndBorders;
    EXPECT_LE(w.width(), room.width());
    EXPECT_LE(w.height(), room.height());
    w.showMaximized();
    for (auto [maker, chip] : kTallestChips) {
      SCOPED_TRACE(chip);
      ASSERT_EQ(w.SelectChip(maker, chip), 1);
      testing::Pump();
      const QRect screen = w.screen()->availableGeometry();
      // As the program shows it: maximised, on the screen.
      EXPECT_TRUE(w.isMaximized());
      EXPECT_TRUE(screen.contains(w.frameGeometry()))
          << Geometry(w.frameGeometry()) << " on " << Geometry(screen);
      const std::string shot = std::string("main-window-") + chip + "-" + std::to_string(screen.width()) + "x" +
                               std::to_string(screen.height()) + (english ? "-en" : "-zh");
      if (chip == kTallestChips[0].second) testing::SaveFormShot(w, shot);

      // Where there is room the side bar is laid out whole: nothing scrolls, no bar beside it.
      w.showNormal();
      w.resize(w.width(), std::max(screen.height(), 2000));
      testing::Pump();
      EXPECT_EQ(column.verticalScrollBar()->maximum(), 0);
      EXPECT_EQ(column.width(), buttons.width());
      const int wholeWidth = buttons.width();

      // In the room a desktop leaves it: the window fits and every button can be reached.
      w.resize(room);
      testing::Pump();
      EXPECT_LE(w.height(), room.height()) << "the window cannot be made smaller than " << w.minimumSizeHint().height();
      // The chip pane's captions keep their width; narrower screens than this are too narrow
      // for the English ones.
      if (screen.width() >= 1024) {
        EXPECT_LE(w.width(), room.width());
      }
      for (QWidget* part : std::initializer_list<QWidget*>{&column, Named<QToolBar>(w, "ToolBar"),
                                                           Named<QDockWidget>(w, "pnlDrag2"), w.statusBar()})
        EXPECT_TRUE(InsideItsWindow(*part)) << part->objectName().toStdString();
      int shown = 0;
      for (QToolButton* button : buttons.findChildren<QToolButton*>()) {
        if (!button->isVisibleTo(&buttons)) continue;
        ++shown;
        column.ensureWidgetVisible(button, 0, 0);
        const QRect at(button->mapTo(column.viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(column.viewport()->rect().contains(at)) << button->objectName().toStdString();
      }
      EXPECT_GE(shown, 8);
      // The bar goes beside the buttons, not over them.
      EXPECT_EQ(buttons.width(), wholeWidth);
      if (chip == kTallestChips[0].second) {
        column.verticalScrollBar()->setValue(0);
        testing::Pump();
        testing::SaveFormShot(w, shot + "-framed");
      }
      w.showMaximized();
      testing::Pump();
    }
    if (english) w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
  }
}

// A name longer than the file system takes, typed in Save File: the box that says so fits the
// screen and no part of its text runs past the box, in either language.
TEST(ScreenFit, TheTooLongNameLineShowsInsideItsBox) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    MainWindowRig rig;
    rig.english = english;
    TfrmMain& w = rig.Start();
    ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
    const std::filesystem::path folder = testing::FreshTestFolder("too-long-name");
    w.FileDialogs().SaveDialogFolder = folder.string();
    bool told = false;
    testing::WindowWatch save("SaveDialog", [&](QWidget& form) {
      auto& dialog = static_cast<QDialog&>(form);
      auto box = ModalAnswer::For<QMessageBox>([&](QMessageBox& shown) {
        told = true;
        testing::Pump();
        const QRect screen = shown.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(shown.frameGeometry())) << Geometry(shown.frameGeometry()) << " on " << Geometry(screen);
        auto* line = shown.findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(line, nullptr);
        for (const QString& word : line->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
          EXPECT_LE(line->fontMetrics().horizontalAdvance(word), line->contentsRect().width()) << word.toStdString();
        EXPECT_TRUE(InsideItsWindow(*line));
        testing::SaveFormShot(shown, std::string("too-long-name-") + std::to_string(screen.width()) + (english ? "-en" : "-zh"));
        shown.accept();
      });
      // A Latin name and a Chinese one, each past the 255 bytes a name may hold.
      Named<QLineEdit>(form, "fileNameEdit")->setText(english ? QString(256, u'a') + ".hex" : QString(86, u'固') + ".hex");
      dialog.accept();
      EXPECT_EQ(box->answered(), 1);
      dialog.reject();
    });
    w.MenuItem("menuSaveFile")->trigger();
    testing::Pump();
    EXPECT_TRUE(save.done());
    EXPECT_TRUE(told);
    if (english) w.MenuItem("cnsVersion")->trigger();
  }
}

}  // namespace
}  // namespace fb
