// The buffer editing commands of the main window: protected projects and their password, the
// clears, edit and lock, the caret and lock-key panels, and the checksum label.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/projects/project_key.h"

namespace fb {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::MainWindowRig;
using testing::ModalAnswer;
using testing::ModalWatch;
using testing::ZoneBytes;

class EditTest : public ::testing::Test {
 protected:
  TfrmMain& Start(const char* maker = "ATMEL", const char* chip = "AT89S52") {
    TfrmMain& w = rig_.Start();
    EXPECT_EQ(1, w.SelectChip(maker, chip));
    return w;
  }
  int Refusals() const {
    int n = 0;
    for (const auto& a : rig_.prompt.asked)
      if (a.text == Msg(S_ProjectReadonly)) ++n;
    return n;
  }
  // Types a byte's two digits at the caret so that there is something to undo (two steps).
  static void Type(TfrmMain& w, const char* digits) {
    testing::HexView(w).setFocus();
    QTest::keyClicks(&testing::HexView(w), digits);
  }

  MainWindowRig rig_;
};

TEST_F(EditTest, ProtectedProjectRefusesEditsUntilThePasswordIsGiven) {
  TfrmMain& w = Start();
  ProjectStateGroup& project = w.State().ProjectState;
  project.ProjectOpen = true;
  project.ProjectKeyHash = HashProjectPassword("Open-5esame", kProjectKeyMinIterations);
  Type(w, "12");
  ASSERT_EQ(0x12, ZoneBytes(w, 0)[0]);
  QApplication::clipboard()->setText("0x55");

  struct Command {
    const char* name;
    std::function<void()> run;
    bool refused;  // the protected project stops it with the message
  };
  const std::vector<Command> commands = {
      {"undo", [&] { w.Editing().Undo(); }, true},
      {"redo", [&] { w.Editing().Redo(); }, true},
      {"paste", [&] { w.Editing().Paste(); }, true},
      {"clear buffer", [&] { w.MenuItem("menuClearBuff")->trigger(); }, true},
      {"close all files", [&] { w.Editing().CloseFiles(); }, true},
      {"open", [&] { w.Loading().OpenDataFile(); }, true},
      {"reload", [&] { w.Loading().ReloadDataFile(); }, true},
      {"zone open button", [&] { w.Editing().ZoneButton(0, 1); }, true},
      {"zone save button", [&] { w.Editing().ZoneButton(0, 0); }, true},
      {"copy", [&] { w.Editing().Copy(); }, false},
      {"edit", [&] { w.Editing().MakeEditable(); }, false},
      {"lock", [&] { w.Editing().Lock(); }, false},
  };
  w.State().Folders.LastDataFile = "/nowhere/data.bin";
  for (auto [protect, hidden] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    w.Editing().SetProjectProtection(protect, hidden);
    for (const Command& c : commands) {
      SCOPED_TRACE(::testing::Message() << c.name << " protect " << protect << " hidden " << hidden);
      rig_.prompt.asked.clear();
      ModalWatch watch;
      c.run();
      testing::Pump();
      EXPECT_EQ(0, watch.seen());
      EXPECT_EQ(c.refused ? 1 : 0, Refusals());  // one message even with both flags
      EXPECT_EQ(0x12, ZoneBytes(w, 0)[0]);
      EXPECT_TRUE(w.State().ProjectState.ProjectOpen);
    }
  }

  // A wrong password keeps the prompt open with an empty field; the right one is taken.
  w.Editing().SetProjectProtection(true, false);
  rig_.prompt.asked.clear();
  int tries = 0;
  bool emptied = false;
  auto answer = ModalAnswer::For<TfrmInputSecret>([&](TfrmInputSecret& d) {
    EXPECT_EQ(QLineEdit::Password, testing::Named<QLineEdit>(d, "edSecret")->echoMode());
    testing::Named<QLineEdit>(d, "edSecret")->setText("open-5esame");
    testing::Named<QPushButton>(d, "BtnSet")->click();
    ++tries;
    emptied = testing::Named<QLineEdit>(d, "edSecret")->text().isEmpty() && d.isVisible();
    testing::Named<QLineEdit>(d, "edSecret")->setText("Open-5esame");
    testing::Named<QPushButton>(d, "BtnSet")->click();
    ++tries;
  });
  ASSERT_TRUE(w.Editing().AskProjectPassword("Project"));
  EXPECT_EQ(2, tries);
  EXPECT_TRUE(emptied);
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_EQ(Msg(S_WrongPassword), rig_.prompt.asked[0].text);
  EXPECT_TRUE(project.PasswordGiven);
  // The password is in no message the user was shown.
  for (const auto& a : rig_.prompt.asked) EXPECT_EQ(std::string::npos, a.text.find("5esame"));

  w.Editing().SetProjectProtection(false, false);
  w.Editing().MakeEditable();  // the lock command above left the buffer read-only
  rig_.prompt.asked.clear();
  w.Editing().Undo();
  w.Editing().Undo();
  EXPECT_EQ(0xFF, ZoneBytes(w, 0)[0]);
  w.Editing().Paste();
  EXPECT_EQ(0x55, ZoneBytes(w, 0)[0]);
  EXPECT_EQ(0, Refusals());

  // Cancel always clears the given password.
  auto cancel = ModalAnswer::For<TfrmInputSecret>([](TfrmInputSecret& d) {
    testing::Named<QLineEdit>(d, "edSecret")->setText("Open-5esame");
    testing::Named<QPushButton>(d, "BtnCancel")->click();
  });
  EXPECT_FALSE(w.Editing().AskProjectPassword("Project"));
  EXPECT_FALSE(project.PasswordGiven);
}

TEST_F(EditTest, ClearsEditAndLock) {
  TfrmMain& w = Start();
  w.State().ConfigDefaults.ConfigDefaultData = {0xC3};
  const Bytes zeros(8, 0);
  testing::HexView(w).SetData(0, 0, 8, zeros.data(), clDefault, false);
  testing::HexView(w).SetData(3, 0, 1, zeros.data(), clDefault, false);

  // Clear zone on zone 3 leaves its defaults, not the fill.
  testing::HexView(w).SetSelectBlock(3, 0, 1);
  w.MenuItem("rmenuClear")->trigger();
  EXPECT_EQ(0xC3, ZoneBytes(w, 3)[0]);
  EXPECT_EQ(0x00, ZoneBytes(w, 0)[0]);

  // Lock: a clear asks to make the buffer editable, as a fill does, and No leaves it as it is;
  // edit opens the buffer again.
  w.MenuItem("menuLockBuff")->trigger();
  EXPECT_TRUE(testing::HexView(w).GetReadOnly());
  rig_.prompt.answers = {PromptAnswer::No};
  w.MenuItem("menuClearBuff")->trigger();
  EXPECT_EQ(0x00, ZoneBytes(w, 0)[0]);
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_EQ(Msg(S_BuffLockedHint), rig_.prompt.asked[0].text);
  rig_.prompt.asked.clear();
  testing::Named<QToolButton>(w, "BtnEdit")->click();
  EXPECT_FALSE(testing::HexView(w).GetReadOnly());
  w.MenuItem("menuClearBuff")->trigger();
  EXPECT_EQ(Bytes(8, 0xFF), testing::Slice(w, 0, 0, 8));

  // A pattern fill from the pop-up menu.
  testing::HexView(w).MakeVisible(0, 0);
  w.MenuItem("N8")->trigger();  // increasing
  const Bytes zone = ZoneBytes(w, 0);
  EXPECT_EQ(static_cast<std::uint8_t>(zone[0] + 1), zone[1]);
  EXPECT_TRUE(rig_.prompt.asked.empty());
}

// Clear Buffer and Clear Zone on a locked buffer ask, in a real box, with No as the answer Enter
// gives: no Undo brings a cleared zone back. A fill asks as before.
TEST_F(EditTest, EnterOnTheLockedBufferQuestionOfAClearKeepsTheData) {
  rig_.scriptedPrompts = false;
  TfrmMain& w = Start();
  const Bytes zeros(8, 0);
  testing::HexView(w).SetData(0, 0, 8, zeros.data(), clDefault, false);
  w.MenuItem("menuLockBuff")->trigger();
  for (const char* clear : {"menuClearBuff", "rmenuClear"}) {
    SCOPED_TRACE(clear);
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    auto answer = ModalAnswer::For<QMessageBox>([&](QMessageBox& box) {
      if (box.defaultButton()) byDefault = box.standardButton(box.defaultButton());
      QApplication::setActiveWindow(&box);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      if (!box.isVisible()) return;
      ADD_FAILURE() << "Enter left the question open";
      box.reject();
    });
    testing::HexView(w).SetSelectBlock(0, 0, 1);
    w.MenuItem(clear)->trigger();
    EXPECT_EQ(answer->answered(), 1);
    EXPECT_EQ(byDefault, QMessageBox::No);
    EXPECT_EQ(zeros, testing::Slice(w, 0, 0, 8));
    EXPECT_TRUE(testing::HexView(w).GetReadOnly());
  }
}

// The caret panel says where the caret is in the chip now chosen: the caret the new zones keep,
// nothing for a chip shown as a fuse map.
TEST_F(EditTest, CaretPanelFollowsTheChosenChip) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  THexEditCtrl& hex = testing::HexView(w);
  hex.setFocus();
  hex.MakeVisible(0, 0x1FF8);
  QTest::keyClick(&hex, Qt::Key_End);  // a real caret move: the end of its row
  const QString code = QString::fromStdString(w.pBasicInfo()->Zone[0].Name);
  ASSERT_EQ(code + " : 00001FFF", testing::StatusBarOf(w).PanelText(1));
  struct Case {
    const char* maker;
    const char* chip;
    const char* panel;  // after the zone's name; null: empty
  } cases[] = {
      {"LATTICE", "GAL16V8", nullptr},
      {"ATMEL", "AT89S52", " : 00001FFF"},  // the caret stays where it was in a zone that still holds it
      {"ATMEL", "AT24C02", " : 00000000"},  // a smaller zone takes the caret back to its start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    ASSERT_EQ(1, w.SelectChip(c.maker, c.chip));
    const QString zone = QString::fromStdString(w.pBasicInfo()->Zone[0].Name);
    EXPECT_EQ(c.panel ? zone + c.panel : QString(), testing::StatusBarOf(w).PanelText(1));
    testing::SaveFormShot(testing::StatusBarOf(w), std::string("caret-panel-") + c.chip + "-zh");
  }
  // In English the panel names the zone in English.
  w.MenuItem("enVersion")->trigger();
  ASSERT_EQ(1, w.SelectChip("LATTICE", "GAL16V8"));
  EXPECT_EQ(QString(), testing::StatusBarOf(w).PanelText(1));
  testing::SaveFormShot(testing::StatusBarOf(w), "caret-panel-GAL16V8-en");
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
  EXPECT_TRUE(testing::StatusBarOf(w).PanelText(1).endsWith(" : 00000000")) << "the caret where the last memory chip left it";
  testing::SaveFormShot(testing::StatusBarOf(w), "caret-panel-AT89S52-en");
  w.MenuItem("cnsVersion")->trigger();
}

TEST_F(EditTest, CaretAndLockKeyPanels) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A");
  w.Editing().ShowCaret(0, 0x20);  // a word zone: byte 0x20 is word 0x10
  EXPECT_EQ(QString::fromUtf8("代码区 : 00000010"), testing::StatusBarOf(w).PanelText(1));
  w.Editing().ShowCaret(1, 0x7F);
  EXPECT_EQ(QString::fromUtf8("数一区 : 0000007F"), testing::StatusBarOf(w).PanelText(1));

  // The window outlives this test body and may still look at the keys while it closes.
  auto keys = std::make_shared<LockKeyState>(LockKeyState{true, false});
  w.Editing().SetLockKeys([keys] { return *keys; });
  w.Editing().AppIdle();
  EXPECT_EQ("CAPS", testing::StatusBarOf(w).PanelText(2));
  EXPECT_EQ("", testing::StatusBarOf(w).PanelText(3));
  *keys = {false, true};
  w.Editing().AppIdle();
  EXPECT_EQ("", testing::StatusBarOf(w).PanelText(2));
  EXPECT_EQ("NUM", testing::StatusBarOf(w).PanelText(3));
}

TEST_F(EditTest, ChecksumLabelIsCoalescedAndEndsOnTheWholeSum) {
  TfrmMain& w = Start("WINBOND", "W25Q64JV");  // 8 MiB
  w.State().Settings.CheckSumZones.fill('I');
  w.Display().FlushCheckSum();
  const int before = w.Display().CheckSumRefreshes();
  // A chip read writes block after block.
  Bytes block(4096, 0x01);
  for (std::uint32_t at = 0; at < (1u << 20); at += 4096)
    testing::HexView(w).SetData(0, at, 4096, block.data(), clDefault, true);
  EXPECT_LE(w.Display().CheckSumRefreshes() - before, 1);
  ASSERT_TRUE(w.Display().CheckSumPending());
  w.Display().FlushCheckSum();
  const std::uint32_t sum = (1u << 20) + 0xFFu * ((8u << 20) - (1u << 20));
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02X %02X %02X %02X ", sum >> 24, (sum >> 16) & 0xFF, (sum >> 8) & 0xFF,
                sum & 0xFF);
  EXPECT_EQ(Msg(S_CheckSum) + expected, testing::Named<QLabel>(w, "lblAddSum")->text().toStdString());
  EXPECT_FALSE(w.Display().CheckSumPending());
}

TEST_F(EditTest, ResettingTheChipDefaultsRefreshesTheChecksumLabel) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  const QString before = testing::Named<QLabel>(w, "lblAddSum")->text();
  testing::Named<QLabel>(w, "lblAddSum")->setText("stale");
  w.ResetChipDefaults();
  EXPECT_EQ(before, testing::Named<QLabel>(w, "lblAddSum")->text());
}

}  // namespace
}  // namespace fb
