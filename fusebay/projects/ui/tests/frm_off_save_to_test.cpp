/*
 * Tests the save dialog on a simulated programmer, first by itself and then inside the whole
 * offline-project command. DialogRig replaces closing and viewing Vaultdesk with counters, so a
 * test can tell how far an OK click got. CommandRig builds on it with a temporary program and
 * private folder and a starter that records its calls instead of running anything. The command
 * tests act on the dialog from the onDialogShown hook, since the command blocks while the dialog
 * is open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <mutex>

#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/link/tests/chip_rig.h"
#include "fusebay/projects/ui/frm_off_save_to.h"
#include "fusebay/projects/ui/offline_project_command.h"
#include "libs/handover/testing/fake_vaultdesk.h"
#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/password_block.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

// The dialog on the simulated programmer, with a chip of the default catalogue.
struct DialogRig {
  testing::ChipRig rig;
  int closeCalls = 0;
  int previews = 0;
  handover::CloseResult closeResult = handover::CloseResult::NotRunning;

  DialogRig() {
    rig.Open();
    rig.LoadChip("AT89S52", "ATMEL");
  }
  OffSaveToLinks Links() {
    // The comma expression counts the call and then returns closeResult as it stands at that
    // moment.
    return {rig.info, &rig.comm, rig.app.state.OfflineSettings, rig.app.prompt,
            [this] { return ++closeCalls, closeResult; }, [this] { ++previews; }};
  }
  // Shown without exec(), so the test goes on at once and drives the dialog itself; the outcome is
  // read from result() and isVisible().
  std::unique_ptr<TfrmOffSaveTo> Show() {
    auto d = std::make_unique<TfrmOffSaveTo>(Links());
    d->show();
    return d;
  }
  std::vector<std::string> Asked() const {
    std::vector<std::string> texts;
    for (const auto& a : rig.app.prompt.asked) texts.push_back(a.text);
    return texts;
  }
};

// Each Show() makes a new dialog, which works out its card note from the chip and slot as they are
// then. The slot stays empty from the second check on, so the third shows that an unfit block size
// outranks a missing card. The last check keeps the block size of 1000 and changes just the chip
// name, and the note is about the card again.
TEST(OffSaveTo, CardNotesFollowTheBlockSizeAndTheSlot) {
  DialogRig d;
  d.rig.info.WriteBlockSize = 1024;
  EXPECT_EQ(testing::Named<QRadioButton>(*d.Show(), "rdbCFCard")->text().toStdString(), "CF卡");
  d.rig.unit().UpdateState([](sim::UnitState& s) { s.cfPresent = false; });
  EXPECT_EQ(testing::Named<QRadioButton>(*d.Show(), "rdbCFCard")->text().toStdString(), "CF卡(" + Msg(S_YOUNEEDCFCARD) + ")");
  // A block size the card cannot take: noted, and the card stays selectable.
  d.rig.info.WriteBlockSize = 1000;
  auto dialog = d.Show();
  EXPECT_EQ(testing::Named<QRadioButton>(*dialog, "rdbCFCard")->text().toStdString(), "CF卡(Not Support)");
  EXPECT_TRUE(testing::Named<QRadioButton>(*dialog, "rdbCFCard")->isEnabled());
  // The LPC902 parts store on a card whatever their block size.
  d.rig.info.ChipName = "P89LPC902FD";
  // The name was changed directly, so the rules that depend on it have to be worked out anew.
  d.rig.info.UpdateRules();
  EXPECT_EQ(testing::Named<QRadioButton>(*d.Show(), "rdbCFCard")->text().toStdString(), "CF卡(" + Msg(S_YOUNEEDCFCARD) + ")");
}

// Inner flash is the first choice, and the card is preselected just when the chip rules out inner
// flash alone. With both ruled out, inner flash stays checked but disabled, and the disabled OK
// button is what prevents a project. Closing and viewing projects work in all four cases.
TEST(OffSaveTo, TargetsTheChipAllows) {
  struct Case {
    bool noFlash, noCard;
    bool flashEnabled, flashChecked, cardEnabled, cardChecked, okEnabled;
  } cases[] = {
      {false, false, true, true, true, false, true},
      {true, false, false, false, true, true, true},
      {false, true, true, true, false, false, true},
      {true, true, false, true, false, false, false},
  };
  DialogRig d;
  for (const Case& c : cases) {
    d.rig.info.NoInnerFlashTarget = c.noFlash;
    d.rig.info.NoCardTarget = c.noCard;
    auto dialog = d.Show();
    // The two flags are printed on failure to name the case, "10" being no flash but a card.
    EXPECT_EQ(testing::Named<QRadioButton>(*dialog, "rdbInnerFlash")->isEnabled(), c.flashEnabled) << c.noFlash << c.noCard;
    EXPECT_EQ(testing::Named<QRadioButton>(*dialog, "rdbInnerFlash")->isChecked(), c.flashChecked) << c.noFlash << c.noCard;
    EXPECT_EQ(testing::Named<QRadioButton>(*dialog, "rdbCFCard")->isEnabled(), c.cardEnabled) << c.noFlash << c.noCard;
    EXPECT_EQ(testing::Named<QRadioButton>(*dialog, "rdbCFCard")->isChecked(), c.cardChecked) << c.noFlash << c.noCard;
    EXPECT_EQ(testing::Named<QPushButton>(*dialog, "BtnOK")->isEnabled(), c.okEnabled) << c.noFlash << c.noCard;
    EXPECT_TRUE(testing::Named<QPushButton>(*dialog, "BtnClose")->isEnabled());
    EXPECT_TRUE(testing::Named<QPushButton>(*dialog, "BtnPreview")->isEnabled());
  }
}

// Each refused row has one thing wrong, so its message shows which check fired. The equal
// five-digit pair fails on length, and 123456 against 123465 fails on the comparison. The
// quantities 0 and 65535 are refused and 65534 is accepted, which pins both ends of the range at 1
// to 65534. The last row also shows that a confirmation without a password is ignored.
TEST(OffSaveTo, ChecksBeforeAccepting) {
  struct Case {
    const char *name, *secret, *confirm, *quantity;
    std::string message;  // empty: accepted
  } cases[] = {
      {"  ", "", "", "", Msg(S_INPUTPROJECTNAME)},
      {"P", "12345", "12345", "", Msg(S_PLEASEENTERSECURITY6)},
      {"P", "123456", "123465", "", Msg(S_WrongTwoTimes)},
      {"P", "", "", "0", Txt(T_OfflineQuantity)},
      {"P", "", "", "65535", Txt(T_OfflineQuantity)},
      {"P", "", "", "12a", Txt(T_OfflineQuantity)},
      {"P", "", "999999", "65534", ""},
  };
  for (const Case& c : cases) {
    // A new rig for each case starts the prompts and the close counter from nothing.
    DialogRig d;
    auto dialog = d.Show();
    testing::Named<QLineEdit>(*dialog, "edProjectName")->setText(c.name);
    testing::Named<QLineEdit>(*dialog, "edSecurity")->setText(c.secret);
    testing::Named<QLineEdit>(*dialog, "edConfirm")->setText(c.confirm);
    testing::Named<QLineEdit>(*dialog, "editMultiCtrl")->setText(c.quantity);
    // click() runs the handler before it returns, so the outcome can be read on the next line.
    testing::Named<QPushButton>(*dialog, "BtnOK")->click();
    if (c.message.empty()) {
      EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.name << c.quantity;
      EXPECT_TRUE(d.Asked().empty());
    } else {
      EXPECT_EQ(d.Asked(), (std::vector<std::string>{c.message})) << c.name << c.quantity;
      EXPECT_TRUE(dialog->isVisible());
      // Vaultdesk is left alone until everything typed is right.
      EXPECT_EQ(d.closeCalls, 0);
    }
  }
}

TEST(OffSaveTo, AcceptStoresTheSettingsWithoutTheDigits) {
  DialogRig d;
  auto dialog = d.Show();
  testing::Named<QLineEdit>(*dialog, "edProjectName")->setText("  Line 7 ");
  // Typed as key events, because setText() would bypass the filtering of keys. The letters and the
  // \b must leave no trace, and the digits around them remain as 123456.
  QTest::keyClicks(testing::Named<QLineEdit>(*dialog, "edSecurity"), "12ab34\b56");
  EXPECT_EQ(testing::Named<QLineEdit>(*dialog, "edSecurity")->text(), "123456");
  testing::Named<QLineEdit>(*dialog, "edConfirm")->setText("123456");
  testing::Named<QLineEdit>(*dialog, "editMultiCtrl")->setText("300");
  testing::Named<QLineEdit>(*dialog, "edMemo")->setText(" shift B ");
  testing::Named<QRadioButton>(*dialog, "rdbCFCard")->setChecked(true);
  testing::Named<QPushButton>(*dialog, "BtnOK")->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(d.closeCalls, 1);
  const OfflineSettingsGroup& s = d.rig.app.state.OfflineSettings;
  // The name and the remark are stored without their outer spaces. The password edit is emptied on
  // accepting, so the digits do not stay in the dialog either.
  EXPECT_EQ(s.ProjectName, "Line 7");
  EXPECT_EQ(s.Memo, "shift B");
  EXPECT_EQ(s.Quantity, 300u);
  EXPECT_EQ(s.Target, 2);
  EXPECT_EQ(s.PasswordBlock, (offline::PasswordBlock{0x01, 0x91, 0xA2, 0xB0}));
  EXPECT_TRUE(testing::Named<QLineEdit>(*dialog, "edSecurity")->text().isEmpty());

  // A Vaultdesk that will not close keeps the dialog open.
  DialogRig busy;
  // The typed values are in order here, so the close result alone decides. The dialog must stay
  // usable after the message, which the click on the view button checks.
  busy.closeResult = handover::CloseResult::StillRunning;
  auto second = busy.Show();
  testing::Named<QLineEdit>(*second, "edProjectName")->setText("P");
  testing::Named<QPushButton>(*second, "BtnOK")->click();
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(busy.Asked(), (std::vector<std::string>{Txt(T_OfflineVaultdeskBusy)}));
  testing::Named<QPushButton>(*second, "BtnPreview")->click();
  EXPECT_EQ(busy.previews, 1);
}

// With both targets ruled out the OK button is disabled, and Enter must then do nothing at all,
// not even bring up a message. The second dialog is accepted from another edit and with the
// keypad's Enter, which Qt reports as a different key from Return.
TEST(OffSaveTo, EnterRunsAcceptOnlyWhileItIsEnabled) {
  DialogRig d;
  d.rig.info.NoInnerFlashTarget = d.rig.info.NoCardTarget = true;
  auto dialog = d.Show();
  testing::Named<QLineEdit>(*dialog, "edProjectName")->setText("P");
  QTest::keyClick(testing::Named<QLineEdit>(*dialog, "edProjectName"), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(d.closeCalls, 0);
  EXPECT_TRUE(d.Asked().empty());
  d.rig.info.NoInnerFlashTarget = d.rig.info.NoCardTarget = false;
  auto enabled = d.Show();
  testing::Named<QLineEdit>(*enabled, "edProjectName")->setText("P");
  QTest::keyClick(testing::Named<QLineEdit>(*enabled, "edMemo"), Qt::Key_Enter);
  EXPECT_EQ(enabled->result(), QDialog::Accepted);
}

// Enter on a focused button presses that button: Cancel makes no project, View Projects shows
// them and the dialog stays.
TEST(OffSaveTo, EnterOnAFocusedButtonPressesIt) {
  DialogRig d;
  auto dialog = d.Show();
  // Keyboard focus belongs to the active window, so the dialog is activated before a button is
  // given the focus.
  QApplication::setActiveWindow(dialog.get());
  testing::Named<QLineEdit>(*dialog, "edProjectName")->setText("P");
  auto* preview = testing::Named<QPushButton>(*dialog, "BtnPreview");
  preview->setFocus(Qt::TabFocusReason);
  QTest::keyClick(preview, Qt::Key_Return);
  EXPECT_EQ(d.previews, 1);
  EXPECT_TRUE(dialog->isVisible());
  auto* cancel = testing::Named<QPushButton>(*dialog, "BtnClose");
  cancel->setFocus(Qt::TabFocusReason);
  QTest::keyClick(cancel, Qt::Key_Return);
  // A new QDialog already has the result Rejected, so this line alone would also pass if the key
  // did nothing; that the dialog is no longer visible settles it.
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(d.closeCalls, 0) << "no project made";
  EXPECT_FALSE(dialog->isVisible());
}

// Checks that a picture can be written, not what it looks like. The slot is emptied first so that
// the card note shows in it.
TEST(OffSaveTo, Screenshot) {
  DialogRig d;
  d.rig.unit().UpdateState([](sim::UnitState& s) { s.cfPresent = false; });
  auto dialog = d.Show();
  testing::Named<QLineEdit>(*dialog, "edProjectName")->setText("Line7");
  testing::Named<QLineEdit>(*dialog, "edSecurity")->setText("123456");
  testing::Named<QLineEdit>(*dialog, "edConfirm")->setText("123456");
  testing::Named<QLineEdit>(*dialog, "editMultiCtrl")->setText("300");
  testing::Named<QLineEdit>(*dialog, "edMemo")->setText("AT89S52 lot 24-05");
  // Pending layout and paint events are handled before the picture is taken.
  QApplication::processEvents();
  const QString dir = qEnvironmentVariable("FB_TEST_OUTPUT", QDir::tempPath()) + "/projects";
  QDir().mkpath(dir);
  EXPECT_TRUE(dialog->grab().save(dir + "/frmOffSaveTo.png"));
}

// The whole command: dialog, build, hand-over to a stand-in Vaultdesk.
struct CommandRig : DialogRig {
  fs::path base = fs::temp_directory_path() / ("fb-offline-command-" + std::to_string(::getpid()));
  struct Starter : IProgramStarter {
    std::function<void(const std::string&)> note;
    std::vector<std::vector<std::string>> calls;
    bool Start(const fs::path& program, const std::vector<std::string>& args, std::int64_t*) override {
      note("start " + program.filename().string());
      calls.push_back(args);
      return true;
    }
  } starter;
  std::mutex m;
  std::vector<std::string> events;
  HandoverSetup setup;
  FormOptionSet forms;

  CommandRig() {
    fs::remove_all(base);
    setup.programFolder = base / "program";
    fs::create_directories(setup.programFolder);
    const fs::path program = setup.programFolder / "vaultdesk";
    // Puts an executable file of the expected name into the program folder; it is never run.
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    setup.privateFolder = *handover::PrivateFolderIn(base);
    setup.starter = &starter;
    starter.note = [this](const std::string& e) { Note(e); };
    rig.app.zones.DefineZone(0, static_cast<std::uint32_t>(rig.info.Zone[0].Size));
    rig.app.zones.DefineZone(3, static_cast<std::uint32_t>(rig.info.Zone[3].Size));
    // The list is filled with the end mark before its first entry is set, so it holds a single
    // operation.
    rig.app.state.BatchOperationList.fill(kOperationListEnd);
    rig.app.state.BatchOperationList[0] = opProgram;
  }
  ~CommandRig() { fs::remove_all(base); }
  void Note(const std::string& e) {
    std::lock_guard lock(m);
    events.push_back(e);
  }
  OfflineProjectCommand Command() {
    OfflineCommandLinks links{rig.app.ctx, rig.info, &rig.comm, forms, rig.app.prompt, nullptr, nullptr, nullptr, {}};
    return OfflineProjectCommand(links, setup);
  }
};

// The order of the two events is the point: the running Vaultdesk has closed before the new one is
// started. The image is then read back from the path among the arguments, which shows that the
// file handed over is complete and names the right chip.
TEST(OfflineCommand, ClosesVaultdeskFirstThenHandsTheImageOver) {
  CommandRig c;
  handover::testing::FakeVaultdesk peer(handover::SocketPath(c.setup.privateFolder), [&](const std::string& e) { c.Note(e); });
  ASSERT_TRUE(peer.Listening());
  auto command = c.Command();
  command.onDialogShown = [](QDialog& d) {
    auto& dialog = static_cast<TfrmOffSaveTo&>(d);
    testing::Named<QLineEdit>(dialog, "edProjectName")->setText("Line7");
    testing::Named<QRadioButton>(dialog, "rdbCFCard")->setChecked(true);
    testing::Named<QPushButton>(dialog, "BtnOK")->click();
  };
  command.menuOfflineProjectSaveClick();
  // The text after << is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(c.rig.app.prompt.asked.empty()) << c.rig.app.prompt.asked.front().text;
  EXPECT_EQ(c.events, (std::vector<std::string>{"closed", "start vaultdesk"}));
  ASSERT_EQ(c.starter.calls.size(), 1u);
  const auto& args = c.starter.calls[0];
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[1], "CF");
  EXPECT_EQ(args[5], "chinese");
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(handover::ReadHandoverFile(args[3], bytes));
  offline::OfflineImage image;
  ASSERT_EQ(offline::ReadOfflineImage(bytes, image), offline::ImageFault::None);
  EXPECT_EQ(image.chip, "AT89S52");
  EXPECT_TRUE(image.algorithm);
}

// Make Offline Project twice in a row: the second dialog asks nothing of the programmer lent for
// the first project (its card question would take it back from under a Vaultdesk still
// starting), and the window hears of each project handed over.
TEST(OfflineCommand, TheNextDialogLeavesTheLentProgrammerAlone) {
  CommandRig c;
  // Models the lending with a flag: letting go releases the simulated programmer and marks it as
  // lent, and nothing here takes it back between the two runs.
  struct Share : IProgrammerShare {
    explicit Share(CBasicComm& c) : comm(c) {}
    CBasicComm& comm;
    bool lent = false;
    void LetGo() override {
      comm.ReleaseProgrammer();
      lent = true;
    }
    bool Lent() override { return lent; }
    void LentTo(std::int64_t) override {}
    void TakeBack() override { lent = false; }
  } share(c.rig.comm);
  c.setup.programmer = &share;
  std::vector<bool> heldAtShow;
  std::vector<bool> handedOver;
  for (const char* name : {"st1", "st2"}) {
    auto command = c.Command();
    command.SetHandedOverHandler([&](bool started) { handedOver.push_back(started); });
    command.onDialogShown = [&](QDialog& d) {
      // Read once the dialog is showing, so a card question asked while it opened would already
      // have claimed the programmer again. The expected values are true for the first project and
      // false for the second.
      heldAtShow.push_back(c.rig.comm.HoldsProgrammer());
      static_cast<TfrmOffSaveTo&>(d).SaveAs(name, false);
    };
    command.menuOfflineProjectSaveClick();
  }
  EXPECT_EQ(heldAtShow, (std::vector<bool>{true, false}));
  EXPECT_EQ(handedOver, (std::vector<bool>{true, true}));
  EXPECT_EQ(c.starter.calls.size(), 2u);
}

// Cancelling and accepting both have to leave the chip at 64. When accepted with the card chosen,
// the size is 1024 while the command still runs, and 64 follows after the hand-over.
TEST(OfflineCommand, Lpc902BlockSizeIsItsOwnAgainOnEveryPath) {
  for (bool accept : {false, true}) {
    CommandRig c;
    c.rig.info.ChipName = "P89LPC902FD";
    c.rig.info.UpdateRules();
    c.rig.info.WriteBlockSize = 64;
    int seen = 0;
    auto command = c.Command();
    command.onDialogShown = [&](QDialog& d) {
      auto& dialog = static_cast<TfrmOffSaveTo&>(d);
      if (!accept) return testing::Named<QPushButton>(dialog, "BtnClose")->click();
      testing::Named<QLineEdit>(dialog, "edProjectName")->setText("P");
      testing::Named<QRadioButton>(dialog, "rdbCFCard")->setChecked(true);
      testing::Named<QPushButton>(dialog, "BtnOK")->click();
      // Read inside the hook, before the command returns and puts the chip's own size back.
      seen = c.rig.info.WriteBlockSize;
    };
    command.menuOfflineProjectSaveClick();
    EXPECT_EQ(c.rig.info.WriteBlockSize, 64) << accept;
    if (accept) {
      EXPECT_EQ(seen, 1024);
    }
    EXPECT_EQ(c.starter.calls.size(), accept ? 1u : 0u);
  }
}

}  // namespace
}  // namespace fb
