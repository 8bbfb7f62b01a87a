// Start-up of the main window on the simulated programmer: settings, model, last chip.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/system_reason.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/fm_hispeed.h"
#include "fusebay/mainwindow/ui/features/programmer_sharing.h"
#include "fusebay/mainwindow/ui/features/window_frame.h"
#include "fusebay/mainwindow/ui/frm_setting.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/projects/option_keeper.h"
#include "fusebay/projects/settings_files.h"
#include "platform/linkvane/linkvane_settings.h"
#include "fusebay/projects/ui/frm_off_save_to.h"

namespace fb {
namespace {

// The problems the settings reader reports for a file's text.
std::vector<std::string> ParseLinkvaneProblems(const std::string& text) {
  std::vector<std::string> problems;
  (void)linkvane::ParseLinkvaneSettings(text, &problems);
  return problems;
}

using testing::MainWindowRig;
using testing::ModalAnswer;
using testing::ModalWatch;

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Startup, FirstStartWithoutSettingsFile) {
  MainWindowRig rig;
  ModalWatch watch;
  TfrmMain& w = rig.Start();

  EXPECT_EQ(watch.seen(), 0) << "no dialog on a first start";
  EXPECT_TRUE(rig.prompt.asked.empty());
  EXPECT_FALSE(w.FirstShowPending());

  const MainState& s = w.State();
  // Nothing restored: the default chip shown is the chip the commands select again.
  EXPECT_EQ(s.ChipRequest.ChipName, "AT27C010");
  EXPECT_EQ(s.ChipRequest.Manufactory, "ATMEL");
  EXPECT_TRUE(s.Settings.PinsCheck);
  EXPECT_TRUE(s.Settings.CheckSumConfig);
  EXPECT_TRUE(s.Settings.CheckSumIncludeSN);
  EXPECT_TRUE(s.Hcs301Settings.Hcs301Up);
  EXPECT_FALSE(s.Hcs301Settings.Hcs301Hex);
  EXPECT_EQ(s.Hcs301Settings.Hcs301Step, 0);
  EXPECT_EQ(s.Hcs301Settings.Hcs301Data, 0);
  EXPECT_EQ(s.Hcs301Settings.Hcs301Len, 0);
  EXPECT_EQ(s.NandRange.BgnAdr, 0u);
  EXPECT_EQ(s.NandRange.EndAdr, 0x7FFFFFu);
  EXPECT_EQ(s.Settings.UpdaterName, "FusebaysUpdate.exe");
  EXPECT_TRUE(w.MenuItem("menuAutoUpdate")->isChecked());
  EXPECT_EQ(s.Folders.CfgFolder, "Cfg\\CHS\\");
  EXPECT_EQ(s.Folders.OsName, "WinNT");

  // The simulated programmer answered: its model names the window.
  EXPECT_EQ(w.pBasicComm()->ModelCode(), kModel3300U);
  EXPECT_EQ(s.Folders.ModelName, "Briskcut 3300U");
  EXPECT_EQ(testing::Named<QLabel>(w, "lblP1")->text(), "Briskcut 3300U");
  EXPECT_EQ(testing::Named<QLabel>(w, "lblP2")->text(), "Briskcut 3300U Programmer");
  ASSERT_FALSE(w.pBasicComm()->ProgrammerSerial().empty());
  EXPECT_EQ(w.windowTitle().toStdString(), "Briskcut 3300U Programmer - SN " + w.pBasicComm()->ProgrammerSerial());
  EXPECT_EQ(w.Links().LinkMark(), 'O');
  EXPECT_EQ(testing::StatusBarOf(w).PanelText(4).toStdString(), Msg(S_Communication_OK));

  // The catalogue's first chip, with its zones in the buffer.
  EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
  EXPECT_EQ(w.pBasicInfo()->Maker, "ATMEL");
  EXPECT_EQ(testing::Named<QLabel>(w, "lblDevice")->text().toStdString(), Msg(S_ChipName) + "AT27C010");
  EXPECT_EQ(testing::Named<QLabel>(w, "lblManu")->text().toStdString(), Msg(S_Manu) + "ATMEL");
  EXPECT_TRUE(testing::Named<QLabel>(w, "lblAlgo")->text().startsWith(QString::fromStdString(Msg(S_Algo)) + "EP27C010["));
  EXPECT_EQ(testing::HexView(w).GetZoneSizes(0), 0x20000u);
  EXPECT_TRUE(testing::HexView(w).isVisible());
  EXPECT_FALSE(testing::Named<QWidget>(w, "BinEdit1")->isVisible());

  // The window's own set-up of the first showing.
  EXPECT_EQ(testing::StatusBarOf(w).PanelWidth(2), 40);
  EXPECT_EQ(testing::StatusBarOf(w).PanelWidth(3), 35);
  EXPECT_EQ(testing::StatusBarOf(w).PanelWidth(4), 115);
  EXPECT_EQ(testing::StatusBarOf(w).PanelWidth(1), 160);
  EXPECT_GE(w.MarqueePos(), 0) << "the warning marquee runs";  // its timer may have stepped it
  EXPECT_TRUE(testing::StatusBarOf(w).PanelText(0).trimmed().startsWith(QString::fromUtf8(kChipWarning)));
  EXPECT_TRUE(w.Display().InfoPageFirst());
  EXPECT_FALSE(w.MenuItem("menuTestP")->isVisible());
  EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
  // The settings file is written when the window closes, not before.
  EXPECT_FALSE(std::filesystem::exists(rig.settings / kOptionFile));
}

TEST(Startup, FirstShowStepsRunOnce) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  const int opens = rig.link->calls["OpenDevice"];
  ASSERT_GT(opens, 0);
  w.SetEngineeringMenuShown(true);
  w.showMinimized();
  w.hide();
  w.show();
  testing::Pump();
  EXPECT_EQ(rig.link->calls["OpenDevice"], opens + 1) << "only the chip selection opens it again";
  // The steps of every showing do run again.
  EXPECT_TRUE(w.MenuItem("menuTestP")->isVisible());
  EXPECT_TRUE(w.MenuItem("N34")->isVisible());
}

TEST(Startup, ModelChoiceWhenNoProgrammerAnswers) {
  struct Row {
    const char* attached;  // "" for none
    const char* choice;    // radio button pressed; "" when no dialog is expected
    std::uint8_t code;
    const char* modelName;
    const char* libFolder;
    const char* firstChip;
  } rows[] = {
      {"", "rdbBrisk3K", 1, "Briskcut 3300U", "Lib\\B3K\\", "AT27C010"},
      {"", "rdbBriskR8", 2, "Briskcut R8", "Lib\\R8\\", "AT27C010"},
      {"", "rdbBriskR5", 4, "Briskcut R5", "Lib\\R5\\", "AT27C010"},
      {"", "rdbTiny", 8, "Tinyvar", "Lib\\Tiny\\", "AT24C02"},
      {"Mystery 9000", "rdbTiny", 8, "Tinyvar", "Lib\\Tiny\\", "AT24C02"},  // unknown model
      {"Briskcut R8 CV", "", 2, "Briskcut R8", "Lib\\R8\\", "AT27C010"},
      {"Briskcut R5 CV", "", 4, "Briskcut R5", "Lib\\R5\\", "AT27C010"},
      {"Tinyvar", "", 8, "Tinyvar", "Lib\\Tiny\\", "AT24C02"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.attached) + " / " + r.choice);
    MainWindowRig rig({sim::UnitConfig::Named(*r.attached ? r.attached : "Briskcut 3300U")});
    if (!*r.attached) rig.unit().Unplug();
    const std::string choice = r.choice;
    auto answer = ModalAnswer::For<TfrmType>([choice](TfrmType& d) {
      d.findChild<QRadioButton*>(QString::fromStdString(choice))->setChecked(true);
      testing::Named<QPushButton>(d, "BtnOK")->click();
    });
    TfrmMain& w = rig.Start();
    EXPECT_EQ(answer->answered(), choice.empty() ? 0 : 1);
    EXPECT_FALSE(w.Closed());
    EXPECT_EQ(w.pBasicComm()->ModelCode(), r.code);
    EXPECT_EQ(w.State().Folders.ModelName, r.modelName);
    EXPECT_EQ(w.State().Folders.LibFolder, r.libFolder);
    EXPECT_EQ(testing::Named<QLabel>(w, "lblP1")->text().toStdString(), r.modelName);
    EXPECT_EQ(w.pBasicInfo()->ChipName, r.firstChip);
    // Without a programmer the link light stays red.
    EXPECT_EQ(w.Links().LinkMark(), *r.attached ? 'O' : 'E');
  }
}

// Vaultdesk has the programmer when Fusebay starts: no model question (there is a programmer, and
// its model is learnt when it is taken), a message that says who has it, and the programmer taken
// once Vaultdesk lets go, with what belongs to its model.
TEST(Startup, AProgrammerVaultdeskHoldsIsWaitedForNotAskedAbout) {
  MainWindowRig rig;
  linkvane::SimLinkvane vaultdesk(rig.sim, rig.locks);
  vaultdesk.SetHolderName("vaultdesk");
  ASSERT_EQ(vaultdesk.OpenDevice(0), 1);
  ModalWatch watch;
  TfrmMain& w = rig.Start();
  EXPECT_EQ(watch.seen(), 0) << "the model question was asked";
  ASSERT_FALSE(w.Closed());
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].text, Txt(T_ProgrammerInUse, {"Vaultdesk"}));
  EXPECT_EQ(w.Links().LinkMark(), 'E');
  EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010") << "the window is set up all the same";
  EXPECT_TRUE(w.Sharing().Watching());

  EXPECT_FALSE(w.Sharing().Poll()) << "still Vaultdesk's";
  vaultdesk.Destroy();
  EXPECT_TRUE(w.Sharing().Poll());
  EXPECT_FALSE(w.Sharing().Watching());
  EXPECT_EQ(w.Links().LinkMark(), 'O');
  EXPECT_EQ(w.pBasicComm()->ModelCode(), kModel3300U);
  testing::Pump();
  EXPECT_EQ(testing::Named<QLabel>(w, "lblP1")->text().toStdString(), "Briskcut 3300U");
  EXPECT_TRUE(w.MenuItem("menuBatchProgram")->isVisible()) << "the model's batch programming";
  EXPECT_EQ(rig.prompt.asked.size(), 1u);
}

// Two copies of Fusebay: this window starts while the other copy has lent the programmer to
// Vaultdesk. Vaultdesk closing gives it back to that copy, however early this window looks; this
// window shows it does not have it (red light, its words in either language) and says another copy
// of Fusebay has it, and takes it once that copy has closed.
TEST(Startup, AProgrammerAnotherCopyLentGoesBackToItNotToThisWindow) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english);
    MainWindowRig rig;
    rig.english = english;
    // The other copy: a link of this program's own name.
    auto other = std::make_unique<testing::Instance>(rig.sim, rig.locks);
    ASSERT_TRUE(other->comm.OpenProgrammer());
    CProgrammerShare lent;
    lent.LetGo(other->comm);
    linkvane::SimLinkvane vaultdesk(rig.sim, rig.locks);
    vaultdesk.SetHolderName("vaultdesk");
    ASSERT_EQ(vaultdesk.OpenDevice(0), 1);
    EXPECT_FALSE(lent.Poll(other->comm)) << "Vaultdesk's now";
    TfrmMain& w = rig.Start();
    ASSERT_EQ(rig.prompt.asked.size(), 1u);
    EXPECT_EQ(rig.prompt.asked[0].text, Txt(T_ProgrammerInUse, {"Vaultdesk"}));

    vaultdesk.Destroy();
    EXPECT_FALSE(w.Sharing().Poll()) << "taken from the copy that lent it";
    EXPECT_TRUE(lent.Poll(other->comm));
    EXPECT_FALSE(w.Sharing().Poll());
    EXPECT_TRUE(w.Sharing().Watching());
    testing::Pump();
    EXPECT_EQ(w.Links().LinkMark(), 'E');
    EXPECT_EQ(testing::StatusBarOf(w).PanelText(4).toStdString(), Msg(S_Communication_Ero));
    EXPECT_EQ(w.pBasicComm()->ProgrammerHolder(), w.pBasicComm()->OwnHolderName());
    testing::SaveWindowsShot({{w.windowTitle(), w.grab()}},
                             english ? "second-fusebay-while-another-copy-holds-en" : "second-fusebay-while-another-copy-holds");

    other.reset();  // that copy closes
    EXPECT_TRUE(w.Sharing().Poll());
    EXPECT_EQ(w.Links().LinkMark(), 'O');
    w.MenuItem("cnsVersion")->trigger();
  }
}

// The copy that lets Vaultdesk have the programmer shows it gone until it is back.
TEST(Startup, LettingVaultdeskHaveTheProgrammerTurnsTheLightRedUntilItIsBack) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.Links().LinkMark(), 'O');
  w.Sharing().LetGo();
  testing::Pump();
  EXPECT_EQ(w.Links().LinkMark(), 'E');
  linkvane::SimLinkvane vaultdesk(rig.sim, rig.locks);
  vaultdesk.SetHolderName("vaultdesk");
  ASSERT_EQ(vaultdesk.OpenDevice(0), 1);
  EXPECT_FALSE(w.Sharing().Poll());
  vaultdesk.Destroy();
  EXPECT_TRUE(w.Sharing().Poll());
  testing::Pump();
  EXPECT_EQ(w.Links().LinkMark(), 'O');
  // Vaultdesk could not be started: back at once, and so is the light.
  w.Sharing().LetGo();
  w.Sharing().TakeBack();
  testing::Pump();
  EXPECT_EQ(w.Links().LinkMark(), 'O');
}

// The view button starts a Vaultdesk that ends without ever opening the programmer (closed at
// once, or it could not open it): the window has the programmer back as soon as that Vaultdesk
// has ended, not at its next command, and not before. The stand-in Vaultdesk of the program
// folder says who it is, waits for the test, and ends.
TEST(Startup, AVaultdeskThatNeverOpensTheProgrammerGivesItBackWhenItEnds) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.Links().LinkMark(), 'O');
  const std::filesystem::path folder = std::filesystem::absolute(testing::FreshTestFolder("program"));
  const std::filesystem::path go = folder / "go", started = folder / "started";
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  {
    std::ofstream script(folder / "vaultdesk");
    script << "#!/bin/sh\necho $$ > '" << started.string() << "'\nread line < '" << go.string() << "'\n";
  }
  std::filesystem::permissions(folder / "vaultdesk", std::filesystem::perms::owner_all);
  SetProgramFolderForTesting(folder);
  auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([](TfrmOffSaveTo& d) {
    testing::Named<QPushButton>(d, "BtnPreview")->click();
    testing::Named<QPushButton>(d, "BtnClose")->click();
  });
  w.MenuItem("menuOfflineProjectSave")->trigger();
  SetProgramFolderForTesting("");
  ASSERT_EQ(answer->answered(), 1);
  ASSERT_TRUE(rig.prompt.asked.empty()) << rig.prompt.asked[0].text;

  // Opened once the stand-in waits for it: by then it has said who it is.
  const int toVaultdesk = ::open(go.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(toVaultdesk, 0);
  pid_t pid = 0;
  std::ifstream(started) >> pid;
  ASSERT_GT(pid, 0);
  const int vaultdesk = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ASSERT_GE(vaultdesk, 0);
  EXPECT_FALSE(w.Sharing().Poll()) << "Vaultdesk still runs";
  testing::Pump();
  EXPECT_EQ(w.Links().LinkMark(), 'E');

  ASSERT_EQ(::write(toVaultdesk, "\n", 1), 1);
  ::close(toVaultdesk);
  pollfd ended{vaultdesk, POLLIN, 0};
  ASSERT_EQ(::poll(&ended, 1, 60000), 1) << "the stand-in did not end";
  ::close(vaultdesk);
  EXPECT_TRUE(w.Sharing().Poll());
  EXPECT_FALSE(w.Sharing().Watching());
  testing::Pump();
  EXPECT_EQ(w.Links().LinkMark(), 'O');
  EXPECT_TRUE(w.pBasicComm()->HoldsProgrammer());
}

// The name another program leaves in the programmer's lock reaches the message box as it stands:
// a tag in it is shown, never followed or rendered.
TEST(Startup, TheHoldersNameIsShownAsText) {
  MainWindowRig rig;
  rig.scriptedPrompts = false;
  const std::string holder = "<a href='https://example.org'><b>tool</b></a>";
  linkvane::SimLinkvane other(rig.sim, rig.locks);
  other.SetHolderName(holder);
  ASSERT_EQ(other.OpenDevice(0), 1);
  Qt::TextFormat format = Qt::AutoText;
  QString text;
  auto answer = ModalAnswer::For<QMessageBox>([&](QMessageBox& box) {
    format = box.textFormat();
    text = box.text();
    box.button(QMessageBox::Ok)->click();
  });
  rig.Start();
  EXPECT_EQ(answer->answered(), 1);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(text.toStdString(), Txt(T_ProgrammerInUse, {holder}));
}

TEST(Startup, CancelEndsTheProgramWithoutTouchingTheSettings) {
  MainWindowRig rig;
  rig.unit().Unplug();
  const std::string before = "[Chip]\r\nChipName=W25Q64JV\r\nManufactory=WINBOND\r\n; mine\r\n";
  std::ofstream(rig.settings / kOptionFile, std::ios::binary) << before;
  const auto stamp = std::filesystem::last_write_time(rig.settings / kOptionFile);
  std::vector<std::string> steps;
  auto answer = ModalAnswer::For<TfrmType>([](TfrmType& d) { testing::Named<QPushButton>(d, "BtnCancel")->click(); });
  TfrmMain& w = rig.Create();
  w.SetShutdownObserver([&](const char* step) { steps.push_back(step); });
  w.show();
  testing::Pump();

  EXPECT_EQ(answer->answered(), 1);
  EXPECT_TRUE(w.Closed());
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.FirstShowPending());
  EXPECT_EQ(w.pBasicComm(), nullptr);
  EXPECT_EQ(steps.back(), "link");
  EXPECT_EQ(ReadBytes(rig.settings / kOptionFile), before);
  EXPECT_EQ(std::filesystem::last_write_time(rig.settings / kOptionFile), stamp);
}

TEST(Startup, RestartRestoresTheChipAndTheSettings) {
  MainWindowRig rig;
  {
    TfrmMain& w = rig.Start();
    ASSERT_EQ(w.SelectChip("WINBOND", "W25Q64JV"), 1);
    MainState& s = w.State();
    s.Settings.PinsCheck = false;
    s.Settings.CheckSumIncludeSN = false;
    s.NandRange = {0x100000, 0x1FFFFF};
    s.Hcs301Settings.Hcs301Step = 3;
    s.Hcs301Settings.Hcs301Data = 0x55AA;
    s.Hcs301Settings.Hcs301Len = 2;
    s.Hcs301Settings.Hcs301Hex = true;
    s.Hcs301Settings.Hcs301Up = false;
    w.FileDialogs().OpenDialogFolder = "/home/用户/固件";
    w.MenuItem("menuAutoUpdate")->trigger();  // untick
    testing::Named<QDockWidget>(w, "pnlDrag")->hide();
    rig.Stop();
  }
  TfrmMain& w = rig.Start();
  const MainState& s = w.State();
  EXPECT_EQ(s.ChipRequest.ChipName, "W25Q64JV");
  EXPECT_EQ(s.ChipRequest.Manufactory, "WINBOND");
  EXPECT_EQ(w.pBasicInfo()->ChipName, "W25Q64JV");
  EXPECT_EQ(testing::Named<QLabel>(w, "lblDevice")->text().toStdString(), Msg(S_ChipName) + "W25Q64JV");
  EXPECT_FALSE(s.Settings.PinsCheck);
  EXPECT_FALSE(s.Settings.CheckSumIncludeSN);
  EXPECT_FALSE(s.Settings.pnlLeftDragV);
  EXPECT_TRUE(s.Settings.pnlBottomDragV);
  EXPECT_EQ(s.NandRange.BgnAdr, 0x100000u);
  EXPECT_EQ(s.NandRange.EndAdr, 0x1FFFFFu);
  EXPECT_EQ(s.Hcs301Settings.Hcs301Step, 3);
  EXPECT_EQ(s.Hcs301Settings.Hcs301Data, 0x55AA);
  EXPECT_EQ(s.Hcs301Settings.Hcs301Len, 2);
  EXPECT_TRUE(s.Hcs301Settings.Hcs301Hex);
  EXPECT_FALSE(s.Hcs301Settings.Hcs301Up);
  EXPECT_EQ(w.FileDialogs().OpenDialogFolder, "/home/用户/固件");
  EXPECT_EQ(w.FileDialogs().SaveDialogProjectFolder, "/home/用户/固件");
  EXPECT_FALSE(w.MenuItem("menuAutoUpdate")->isChecked());
  EXPECT_EQ(s.Settings.Month, CurrentMonth());
}

// A setting the user changed and changed back is the user's last choice, whatever another copy
// on this installation saved meanwhile: the pin check (the Settings dialog), the monthly-update
// tick and the chip (chosen away and back) as the window exits; a value the window never changed
// stays the other copy's.
TEST(Startup, ASettingSetBackIsSavedOverAnotherCopysChoice) {
  MainWindowRig rig;
  const std::filesystem::path file = rig.settings / kOptionFile;
  std::ofstream(file, std::ios::binary) << "[Chip]\r\nChipName=AT27C010\r\nManufactory=ATMEL\r\n[Setting]\r\nPinsCheck=1\r\n";
  TfrmMain& w = rig.Start();
  auto pinCheck = [&](bool on) {
    auto answer = ModalAnswer::For<TfrmSetting>([on](TfrmSetting& d) {
      testing::Named<QCheckBox>(d, "ckbCheckPin")->setChecked(on);
      testing::Named<QPushButton>(d, "BtnOK")->click();
    });
    w.MenuItem("menuSetting")->trigger();
    EXPECT_EQ(answer->answered(), 1);
    EXPECT_EQ(w.State().Settings.PinsCheck, on);
  };
  pinCheck(false);
  w.MenuItem("menuAutoUpdate")->trigger();
  ASSERT_EQ(w.SelectChip("WINBOND", "W25Q64JV"), 1);

  // Another copy sets them otherwise, and a value of its own, and exits.
  COptionKeeper other(rig.settings, file);
  OptionValues v = other.Load(nullptr);
  v.PinsCheck = false;
  v.AutoUpdate = false;
  v.ChipName = "AT24C02";
  v.CheckSumIncludeSN = false;
  ASSERT_EQ(other.Save(v), COptionKeeper::Saved::Yes);

  pinCheck(true);
  w.MenuItem("menuAutoUpdate")->trigger();
  ASSERT_EQ(w.SelectChip("ATMEL", "AT27C010"), 1);
  rig.Stop();
  const OptionValues kept = ReadOptionFile(file);
  EXPECT_TRUE(kept.PinsCheck);
  EXPECT_TRUE(kept.AutoUpdate);
  EXPECT_EQ(kept.ChipName, "AT27C010");
  EXPECT_EQ(kept.Manufactory, "ATMEL");
  EXPECT_FALSE(kept.CheckSumIncludeSN) << "the other copy's own choice stays";
}

TEST(Startup, UnknownChipFallsBackToTheFirstAndMissingCatalogueIsReported) {
  MainWindowRig rig;
  std::ofstream(rig.settings / kOptionFile) << "[Chip]\r\nChipName=NOSUCHCHIP\r\nManufactory=NOBODY\r\n";
  TfrmMain& w = rig.Start();
  EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
  // The chip that took its place is said, once.
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].text, Txt(T_ChipNotRestored, {"NOBODY", "NOSUCHCHIP", "ATMEL", "AT27C010"}));
  EXPECT_EQ(rig.prompt.asked[0].icon, PromptIcon::Information);
  w.hide();
  w.show();
  testing::Pump();
  EXPECT_EQ(rig.prompt.asked.size(), 1u) << "a later showing says nothing";
  rig.prompt.asked.clear();

  // A program folder without a catalogue: told once, and the window stays as it was.
  auto empty = testing::FreshTestFolder("empty-program");
  SetProgramFolderForTesting(empty);
  EXPECT_EQ(w.SelectChip("", ""), -1);
  SetProgramFolderForTesting("");
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].title, Msg(S_Hint));
  EXPECT_EQ(rig.prompt.asked[0].text, Msg(S_LIB_NotExist));
  EXPECT_EQ(rig.prompt.asked[0].icon, PromptIcon::Information);
  EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
}

// Two programmers of one model: the caption names the one in use by its serial number, and a
// chip selection that takes the other one (the one in use pulled) says so.
TEST(Startup, TheCaptionNamesTheProgrammerInUseAndAChangeIsTold) {
  MainWindowRig rig({sim::UnitConfig{}, sim::UnitConfig{}});
  TfrmMain& w = rig.Start();
  testing::Pump();
  const std::string first = w.pBasicComm()->ProgrammerSerial();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(w.windowTitle().toStdString(), "Briskcut 3300U Programmer - SN " + first);
  EXPECT_TRUE(rig.prompt.asked.empty());
  for (int i = 0; i < 2; ++i)
    if (rig.unit(i).State().unitText == first) rig.unit(i).Unplug();
  ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
  testing::Pump();
  const std::string second = w.pBasicComm()->ProgrammerSerial();
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(w.windowTitle().toStdString(), "Briskcut 3300U Programmer - SN " + second);
  std::vector<std::string> told;
  for (const auto& a : rig.prompt.asked) told.push_back(a.text);
  EXPECT_EQ(told, std::vector<std::string>{Txt(T_ProgrammerInUseChanged, {"Briskcut 3300U", second})});
}

// The programmer last in use is kept over a restart: a start on another one says so, a first start
// with no settings and a start on the one last used say nothing.
TEST(Startup, AStartOnAnotherProgrammerThanLastTimeIsTold) {
  MainWindowRig rig({sim::UnitConfig{}, sim::UnitConfig{}});
  const std::string a = rig.unit(0).State().unitText, b = rig.unit(1).State().unitText;
  ASSERT_NE(a, b);
  const struct {
    int plugged;
    std::vector<std::string> said;
  } runs[] = {
      {0, {}},
      {1, {Txt(T_ProgrammerNotLastUsed, {"Briskcut 3300U", b, a})}},
      {1, {}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.plugged);
    rig.unit(run.plugged).Replug();
    rig.unit(1 - run.plugged).Unplug();
    rig.prompt.asked.clear();
    TfrmMain& w = rig.Start();
    testing::Pump();
    EXPECT_EQ(w.pBasicComm()->ProgrammerSerial(), run.plugged == 0 ? a : b);
    std::vector<std::string> told;
    for (const auto& q : rig.prompt.asked) told.push_back(q.text);
    EXPECT_EQ(told, run.said);
    rig.Stop();
  }
  EXPECT_NE(ReadBytes(rig.settings / kOptionFile).find("[Programmer]\r\nSerialNumber=" + b + "\r\n"),
            std::string::npos);
}

// What Linkvane.ini held that the link could not use is told in the window at the first showing,
// before the programmer is looked for (and its model asked for), in the window's language.
TEST(Startup, LinkSettingsProblemsAreToldInTheWindow) {
  const std::vector<std::string> lines = ParseLinkvaneProblems("[Linkvane]\nVendorId=12G4\nPipe3=300\n");
  ASSERT_EQ(lines.size(), 2u);
  for (const bool english : {false, true}) {
    MainWindowRig rig;
    rig.english = english;
    rig.linkSettingsProblems = lines;
    rig.Start();
    ASSERT_FALSE(rig.prompt.asked.empty());
    EXPECT_EQ(rig.prompt.asked[0].text, Txt(T_LinkSettingsProblems, {"\n" + lines[0] + "\n" + lines[1]}));
    EXPECT_NE(rig.prompt.asked[0].text.find("12G4"), std::string::npos);
    (void)UseProgramLanguage(false);
  }
}

// A SUNPLUS chip that needs the dedicated adapter shows its notice, whose adapter Chip Information
// names too; a chip of another maker (a 256 Mbit flash) shows none.
TEST(Startup, HighSpeedChipShowsTheAdapterNotice) {
  testing::FamilyCatalog catalog;
  ASSERT_TRUE(catalog.ok) << catalog.error;
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  const struct Row {
    const char* maker;
    const char* chip;
    int notices;
  } rows[] = {{"SUNPLUS", "SPMC65P2404A", 1}, {"MXIC", "MX25L25645G", 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chip);
    int kind = -1;
    auto answer = ModalAnswer::For<TfmHispeed>([&](TfmHispeed& d) {
      kind = d.NoticeKind();
      testing::Named<QPushButton>(d, "Button1")->click();
    });
    EXPECT_EQ(w.SelectChip(r.maker, r.chip), 1);
    EXPECT_EQ(answer->answered(), r.notices);
    EXPECT_EQ(w.pBasicInfo()->ChipName, r.chip);
    if (r.notices == 0) continue;
    EXPECT_EQ(kind, 0);
    EXPECT_NE(testing::Named<QLabel>(w, "lblAdapter")->text().indexOf("BA-SPH48"), -1)
        << testing::Named<QLabel>(w, "lblAdapter")->text().toStdString();
  }
}

std::vector<std::string> SaidTexts(const MainWindowRig& rig) {
  std::vector<std::string> texts;
  for (const auto& a : rig.prompt.asked) texts.push_back(a.text);
  return texts;
}

// Option.ini values the dialogs could not have given, and a counter that does not read: the chip
// the file names is selected all the same, the NAND window is the default one, Program Range is
// offered to change it, and the window says so once, at start; the next close writes the default
// back, so the next start says nothing.
TEST(Startup, SettingsTheDialogsCouldNotGiveAreReplacedAndSaidOnce) {
  const struct {
    const char* name;
    const char* values;
    std::vector<std::string> said;
  } rows[] = {
      {"a reversed window", "[NAND]\r\nBgnAdr=2097152\r\nEndAdr=1048575\r\n", {"00200000", "000FFFFF"}},
      {"a window of 2 GiB", "[NAND]\r\nBgnAdr=0\r\nEndAdr=2147483647\r\n", {"00000000", "7FFFFFFF"}},
      {"a window past the chip's end", "[NAND]\r\nBgnAdr=133169152\r\nEndAdr=135266303\r\n",
       {"07F00000", "080FFFFF", "K9F1G08U0D", "07FFFFFF"}},
      {"a counter that does not read", "[HCS301]\r\nHcs301Data=12x4\r\n", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowRig rig;
    const std::filesystem::path file = rig.settings / kOptionFile;
    std::ofstream(file, std::ios::binary) << "[Chip]\r\nChipName=K9F1G08U0D\r\nManufactory=SAMSUNG\r\n" << row.values;
    const std::string said =
        row.said.empty()       ? Txt(T_Hcs301CounterUnread, {file.string()})
        : row.said.size() == 2 ? Txt(T_NandWindowDefault, {row.said[0], row.said[1]})
                               : Txt(T_NandWindowOutsideChip, {row.said[0], row.said[1], row.said[2], row.said[3]});
    TfrmMain& w = rig.Start();
    EXPECT_EQ(w.pBasicInfo()->ChipName, "K9F1G08U0D");
    EXPECT_EQ(w.State().NandRange.BgnAdr, 0u);
    EXPECT_EQ(w.State().NandRange.EndAdr, 0x7FFFFFu);
    EXPECT_EQ(testing::HexView(w).GetZoneSizes(0), 0x800000u);
    EXPECT_TRUE(w.MenuItem("menuSetNandBuff")->isVisible());
    const std::vector<std::string> asked = SaidTexts(rig);
    EXPECT_EQ(1, std::count(asked.begin(), asked.end(), said)) << said;
    rig.Stop();

    const OptionValues kept = ReadOptionFile(file);
    EXPECT_EQ(kept.NandBgnAdr, 0u);
    EXPECT_EQ(kept.NandEndAdr, 0x7FFFFFu);
    EXPECT_EQ(kept.ChipName, "K9F1G08U0D");
    rig.prompt.asked.clear();
    rig.Start();
    const std::vector<std::string> again = SaidTexts(rig);
    EXPECT_EQ(0, std::count(again.begin(), again.end(), said)) << "said once";
  }
}

// Settings that cannot be kept are said in the window, reasons included in its language: a
// settings folder that cannot be written (at start, and the close's save that fails), and a
// read-only Option.ini (at start, and at File > Exit, which leaves it as it was).
TEST(Startup, SettingsThatCannotBeKeptAreSaidInTheWindow) {
  {
    MainWindowRig rig;
    std::ofstream(rig.settings / "a-file") << "x";
    rig.settings = rig.settings / "a-file" / "fusebay";
    TfrmMain& w = rig.Start();
    ASSERT_EQ(rig.prompt.asked.size(), 1u);
    EXPECT_NE(rig.prompt.asked[0].text.find(rig.settings.string()), std::string::npos) << rig.prompt.asked[0].text;
    EXPECT_EQ(rig.prompt.asked[0].icon, PromptIcon::Warning);
    rig.prompt.asked.clear();
    w.MenuItem("menuExit")->trigger();
    testing::Pump();
    ASSERT_EQ(rig.prompt.asked.size(), 1u);
    const std::string file = (rig.settings / kOptionFile).string();
    EXPECT_EQ(rig.prompt.asked[0].text,
              Txt(T_SettingsNotSaved, {file, Txt(T_FileNoTemporary, {file}) + ": " + SystemReason(ENOTDIR)}));
  }
  MainWindowRig rig;
  const std::filesystem::path file = rig.settings / kOptionFile;
  const std::string before = "[Chip]\r\nChipName=W25Q64JV\r\nManufactory=WINBOND\r\n";
  std::ofstream(file, std::ios::binary) << before;
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  TfrmMain& w = rig.Start();
  EXPECT_EQ(SaidTexts(rig), std::vector<std::string>{Txt(T_OptionFileReadOnly, {file.string()})});
  ASSERT_EQ(w.SelectChip("ATMEL", "AT27C010"), 1);
  rig.prompt.asked.clear();
  w.MenuItem("menuExit")->trigger();
  testing::Pump();
  EXPECT_EQ(SaidTexts(rig), std::vector<std::string>{Txt(T_OptionFileLeftAlone, {file.string()})});
  EXPECT_EQ(ReadBytes(file), before);
}

}  // namespace
}  // namespace fb
