// Every dialog of Vaultdesk opened from its window with the keyboard alone and gone through as a
// user without a mouse does (Tab, then Enter and Escape on each button); closing each with Escape
// changes nothing on the programmer's media.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "base/testing/test_folder.h"
#include "fusebay/common/ui/testing/key_walk.h"
#include "libs/offline_image/image_writer.h"
#include "libs/offline_image/password_block.h"
#include "platform/polyglotte/polyglotte.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/ui/file_list_ctrl.h"
#include "vaultdesk/ui/main_frame.h"
#include "vaultdesk/ui/vaultdesk_app.h"
#include "vaultdesk/ui/vaultdesk_view.h"

namespace fb::vault {
namespace {

// The whole program as it starts, with its own message boxes and dialogs.
struct WalkRig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  std::filesystem::path root = fb::testing::FreshTestFolder("vault-keys");
  std::unique_ptr<VaultdeskApp> app;

  WalkRig() {
    sim::UnitConfig unit = sim::UnitConfig::Named("Briskcut 3300U");
    unit.unitText = "U-0";
    unit.cfSectors = 8000;
    sim = std::make_shared<sim::Simulator>(clock, std::vector<sim::UnitConfig>{unit});
    VaultdeskSetup s;
    s.language = "chinese";
    s.programFolder = root;
    s.links = wirebus::SimLinkFactory(sim);
    s.clock = &clock;
    app = std::make_unique<VaultdeskApp>(std::move(s));
    app->Start();
    QApplication::setActiveWindow(&app->Frame());
    List().setFocus();
  }
  ~WalkRig() { (void)polyglotte::SetResourceMan(0, ""), polyglotte::SetPairEnglish(false); }

  CFileListCtrl& List() { return app->View().List(); }
  // What Escape must leave: the media and the projects on them.
  std::string Media() {
    const sim::UnitState unit = sim->GetUnit(0).State();
    sim::UnitState only;
    only.flash = unit.flash;
    only.cf = unit.cf;
    return std::to_string(std::hash<std::string>{}(sim::SaveUnitState(only)));
  }
};

// Keys as a user presses them: into the open menu, else the control that has the focus in the
// active window. Steps are separated by ';': key combinations ("Alt+F, O") or "Type>text".
void Keys(QWidget& window, const std::string& keys) {
  for (const QString& step : QString::fromStdString(keys).split(u';', Qt::SkipEmptyParts)) {
    // The window comes back to the front once a box it showed has closed, as the desktop does.
    if (!QApplication::activeWindow()) QApplication::setActiveWindow(&window);
    auto target = [&window] {
      if (QWidget* popup = QApplication::activePopupWidget()) return popup;
      return QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    };
    if (step.startsWith("Type>")) {
      QTest::keyClicks(target(), step.mid(5));
      continue;
    }
    for (const QString& one : step.split(u',', Qt::SkipEmptyParts)) {
      const QKeySequence key(one.trimmed());
      QTest::keyClick(target(), key[0].key(), key[0].keyboardModifiers());
    }
  }
}

// The first window of that object name or class that shows.
QWidget* Shown(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && (top->objectName() == name || top->metaObject()->className() == name)) return top;
  return nullptr;
}

// One step on the way to a window: its name (or class) and the keys, pressed in the window shown
// before, that open it.
struct Door {
  const char* window;
  std::string keys;
};

// Opens the doors with their keys from Vaultdesk's window and gives the last window to last; a
// window on the way that is still open afterwards is closed with Escape. A modal window nobody
// waits for is named and closed.
void Open(WalkRig& rig, const std::vector<Door>& doors, const std::function<void(QWidget&)>& last) {
  std::vector<std::unique_ptr<QTimer>> watches;
  std::vector<bool> seen(doors.size(), false);
  int strayTicks = 0;
  for (std::size_t level = 0; level < doors.size(); ++level) {
    watches.push_back(std::make_unique<QTimer>());
    QObject::connect(watches.back().get(), &QTimer::timeout, [&, level] {
      QWidget* window = Shown(QString::fromLatin1(doors[level].window));
      if (QWidget* modal = QApplication::activeModalWidget(); level + 1 == doors.size() && !window && modal) {
        const bool awaited = std::any_of(doors.begin(), doors.end(), [&](const Door& d) { return Shown(d.window) == modal; });
        if (!awaited && ++strayTicks > 500) {
          ADD_FAILURE() << "closed " << modal->objectName().toStdString() << " (" << modal->metaObject()->className() << ")";
          modal->close();
        }
      }
      if (!window || seen[level]) return;
      seen[level] = true;
      watches[level]->stop();
      QApplication::setActiveWindow(window);
      if (level + 1 == doors.size()) return last(*window);
      Keys(*window, doors[level + 1].keys);
      if (window->isVisible()) QTest::keyClick(window, Qt::Key_Escape);
    });
    watches.back()->start(0);
  }
  QApplication::setActiveWindow(&rig.app->Frame());
  Keys(rig.app->Frame(), doors[0].keys);
  for (int i = 0; i < 5 && !seen.back(); ++i) QApplication::processEvents();
  for (std::size_t level = 0; level < doors.size(); ++level) EXPECT_TRUE(seen[level]) << doors[level].window << " never showed";
}

TEST(VaultdeskKeyboardWalk, EveryDialogWorksFromTheKeyboardAlone) {
  WalkRig rig;
  // To the FLASH disk's projects by keys: the programmer, then FLASH, formatted on the way.
  QTimer format;
  QObject::connect(&format, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
  });
  format.start(0);
  Keys(rig.app->Frame(), "Home, Space, Return; Home, Space, Return");
  format.stop();
  ASSERT_EQ(rig.app->View().CurrentLevel(), FileLevel);
  ASSERT_TRUE(rig.app->Core().AddProject(testing::SampleImage("Open", 200)));
  offline::OfflineImage locked = testing::SampleProject("Locked", 200, 2);
  locked.password = offline::MakePasswordBlock("123456");
  const offline::ImageBuffer image = offline::EncodeImage(locked);
  ASSERT_TRUE(rig.app->Core().AddProject({image.data(), image.data() + image.size()}));
  Keys(rig.app->Frame(), "F5");
  ASSERT_EQ(rig.app->View().Rows(), (QStringList{"Open", "Locked"}));

  // The protected project's password is asked once a file to export it to is chosen.
  const std::string exported = (rig.root / "exported.qv4").string();
  const std::vector<std::vector<Door>> cases = {
      {{"CAboutDlg", "Alt+H, A"}},
      {{"ImportDialog", "Alt+F, I"}},
      {{"ExportDialog", "Home, Space, Alt+F, O"}},
      {{"ExportDialog", "Home, Right, Alt+F, O"}, {"CPasswordDlg", "Type>" + exported + ";Return"}},
      {{"QMessageBox", "Home, Space, Del"}},
      {{"QMessageBox", "Backspace, Home, Space, Alt+C, A"}},
  };
  // Each case starts among FLASH's projects, as the one before may have gone up a level.
  auto toProjects = [&rig] {
    for (int i = 0; i < 2 && rig.app->View().CurrentLevel() != FileLevel; ++i) Keys(rig.app->Frame(), "Home, Space, Return");
    ASSERT_EQ(rig.app->View().CurrentLevel(), FileLevel);
  };
  int walked = 0;
  for (const std::vector<Door>& doors : cases) {
    SCOPED_TRACE(std::string(doors.back().window) + " after " + doors.front().keys);
    toProjects();
    const std::string before = rig.Media();
    bool escapeClosed = true;
    Open(rig, doors, [&](QWidget& window) {
      const fb::testing::KeyWalk walk = fb::testing::WalkWithKeys(window);
      std::string faults;
      for (const std::string& f : walk.faults) faults += "\n  " + f;
      for (const std::string& f : fb::testing::SharedMnemonics(window)) faults += "\n  shared mnemonic " + f;
      EXPECT_TRUE(faults.empty()) << faults;
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
      // A message box's Escape presses its No, whose action the walk cut off: it is tried again.
      escapeClosed = !window.isVisible();
      if (!escapeClosed) window.close();
      ++walked;
    });
    QApplication::processEvents();
    EXPECT_EQ(rig.Media(), before) << "the walk changed the media";
    if (escapeClosed) continue;
    toProjects();
    Open(rig, doors, [&](QWidget& window) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
      EXPECT_FALSE(window.isVisible()) << "Escape left it open";
      if (window.isVisible()) window.close();
    });
    QApplication::processEvents();
    EXPECT_EQ(rig.Media(), before) << "Escape changed the media";
  }
  EXPECT_EQ(walked, static_cast<int>(cases.size()));
}

}  // namespace
}  // namespace fb::vault
