// The main window's feature classes through their own interfaces: the command table, the
// hand-over to the GUI thread, a feature added later hearing each chip selection, a later command
// taking a zone button or an operation route, the chip tests' controls, and the chip pane's page
// and file label.

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/chiptools/ui/frm_combine.h"
#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/chiptools/ui/frm_test.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/chiptools/ui/frm_test_sram.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/controls/ui/ez_rgn_btn.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/frm_upgrade.h"
#include "fusebay/mainwindow/ui/gui_thread.h"
#include "fusebay/mainwindow/ui/message_box_prompt.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb {
namespace {

using testing::MainWindowRig;
using testing::Named;

TEST(CommandTable, BindsControlsByNameAndOffersThem) {
  QMainWindow form;
  QToolBar* bar = form.addToolBar("bar");
  auto* tool = new QToolButton(bar);
  tool->setObjectName("BtnTool");
  tool->setText("tool");
  tool->setEnabled(false);
  bar->addWidget(tool);
  QAction* item = form.menuBar()->addMenu("menu")->addAction("item");
  item->setObjectName("menuItem");
  item->setEnabled(false);
  auto* push = new QPushButton("push", &form);
  push->setObjectName("BtnPush");
  push->setEnabled(false);

  CommandTable table(form);
  int runs = 0;
  table.Bind({"BtnTool", "menuItem"}, [&] { ++runs; });
  table.Connect({"BtnPush"}, [&] { runs += 10; });
  EXPECT_TRUE(tool->isEnabled());
  EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(table.Usable("BtnPush")) << "connected only: another state makes it usable";
  tool->click();
  item->trigger();
  push->click();
  EXPECT_EQ(runs, 2);
  table.SetUsable("BtnPush", true);
  push->click();
  EXPECT_EQ(runs, 12);

  // A tool-bar button is hidden through its action; others directly.
  form.show();
  table.SetOffered("BtnTool", false);
  table.SetOffered("BtnPush", false);
  testing::Pump();
  EXPECT_FALSE(tool->isVisible());
  EXPECT_FALSE(push->isVisible());
  table.SetOffered("BtnTool", true);
  testing::Pump();
  EXPECT_TRUE(tool->isVisible());
  EXPECT_THROW(table.Bind({"BtnMissing"}, [] {}), std::logic_error);
}

TEST(GuiThread, WorkersCallsRunOnTheGuiThreadUntilItCloses) {
  QObject owner;
  GuiThread gui(owner);
  std::atomic<int> result{0};
  std::thread::id ranOn;
  std::thread worker([&] {
    result = gui.Call<int>(
        [&] {
          ranOn = std::this_thread::get_id();
          return 7;
        },
        -1);
  });
  while (result == 0) QCoreApplication::processEvents();
  worker.join();
  EXPECT_EQ(result, 7);
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  bool posted = false;
  std::thread([&] { gui.Post([&] { posted = true; }); }).join();
  EXPECT_FALSE(posted) << "queued, not run on the worker";
  testing::Pump();
  EXPECT_TRUE(posted);

  // A closing window answers waiting workers with the fallback at once.
  gui.SetClosing();
  std::thread([&] { result = gui.Call<int>([] { return 7; }, -1); }).join();
  EXPECT_EQ(result, -1);
}

// Notes what it sees of the chip at each hook.
class RecordingFeature : public MainFeature {
 public:
  RecordingFeature(MainWorkspace& ws, std::vector<std::string>& log) : ws_(ws), log_(log) {}
  void ChipLoaded() override { Note("loaded"); }
  void ChipSettled() override { Note("settled"); }

 private:
  void Note(const std::string& hook) {
    log_.push_back(hook + " " + ws_.chip->ChipName + " list " + std::to_string(ws_.state.OperationList[0]));
  }
  MainWorkspace& ws_;
  std::vector<std::string>& log_;
};

TEST(MainWorkspace, AFeatureAddedLaterHearsEachSelectionInOrder) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
  std::vector<std::string> log;
  w.AddFeature(std::make_unique<RecordingFeature>(w.Workspace(), log));
  ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
  // Loaded: the new record, the previous chip's operation list; settled: the chip's own list.
  EXPECT_EQ(log, (std::vector<std::string>{"loaded AT89S52 list " + std::to_string(opReadId),
                                           "settled AT89S52 list " + std::to_string(opErase)}));

  // A selection refused for a missing catalogue tells no feature.
  log.clear();
  SetProgramFolderForTesting(testing::FreshTestFolder("empty-program"));
  EXPECT_EQ(w.SelectChip("", ""), -1);
  SetProgramFolderForTesting("");
  EXPECT_TRUE(log.empty());
}

TEST(BufferEditing, ALaterCommandTakesAZoneButtonBehindTheProjectGuard) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  std::vector<int> saved;
  w.Editing().SetZoneButton(0, [&](int zone) { saved.push_back(zone); });
  w.Editing().ZoneButton(2, 0);
  EXPECT_EQ(saved, std::vector<int>{2});
  w.Editing().ZoneButton(2, 7);  // no command on that button
  EXPECT_EQ(saved, std::vector<int>{2});

  w.Editing().SetProjectProtection(true, true);
  rig.prompt.asked.clear();
  w.Editing().ZoneButton(1, 0);
  EXPECT_EQ(saved, std::vector<int>{2});
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].text, Msg(S_ProjectReadonly));
}

TEST(OperationCommands, ARouteJoinsByRegistrationAndRunsWithoutADialog) {
  testing::FamilyCatalog catalog;  // a PLD chip, whose read route has a dialog of its own
  ASSERT_TRUE(catalog.ok) << catalog.error;
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.SelectChip("LATTICE", "GAL16V8D"), 1);
  auto* read = Named<QToolButton>(w, "BtnRead");
  EXPECT_TRUE(read->isEnabled());
  // A registration in its place takes the route over.
  int runs = 0;
  w.Operations().RegisterDialog(OperationDialog::ReadPLD, {{}, {}, [&] { ++runs; }});
  EXPECT_TRUE(read->isEnabled());
  EXPECT_TRUE(w.MenuItem("menuRead")->isEnabled());
  testing::ModalWatch watch;
  read->click();
  w.MenuItem("menuRead")->trigger();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(watch.seen(), 0);
}

// The chip tests open whenever the window offers them: the logic test and the EPROM detection for
// any chip, the SRAM test from the test button and the chip menu's test entry of a test-only chip.
TEST(ChipTestCommands, EachOfferedControlOpensItsDialog) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  auto closes = [](QDialog& d) { d.reject(); };
  for (const char* item : {"menuTTLCMOS", "menuDetectEPROM"}) {
    EXPECT_TRUE(w.MenuItem(item)->isVisible()) << item;
    EXPECT_TRUE(w.MenuItem(item)->isEnabled()) << item;
  }
  auto logic = testing::ModalAnswer::For<TfrmSelectTTL>(closes);
  w.MenuItem("menuTTLCMOS")->trigger();
  EXPECT_EQ(logic->answered(), 1);
  auto detect = testing::ModalAnswer::For<TfrmDetectEPROM>(closes);
  w.MenuItem("menuDetectEPROM")->trigger();
  EXPECT_EQ(detect->answered(), 1);

  ASSERT_EQ(w.SelectChip("HITACHI", "HM62256"), 1);
  auto* button = Named<QToolButton>(w, "BtnTest");
  EXPECT_TRUE(button->isVisible());
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(w.MenuItem("menuTest")->isVisible());
  EXPECT_TRUE(w.MenuItem("menuTest")->isEnabled());
  auto sram = testing::ModalAnswer::For<TfrmTestSRAM>(closes);
  button->click();
  EXPECT_EQ(sram->answered(), 1);
  auto again = testing::ModalAnswer::For<TfrmTestSRAM>(closes);
  w.MenuItem("menuTest")->trigger();
  EXPECT_EQ(again->answered(), 1);
  for (const char* item : {"menuTTLCMOS", "menuDetectEPROM"}) EXPECT_TRUE(w.MenuItem(item)->isEnabled()) << item;
}

TEST(EngineeringConsole, OnlyTheEngineeringModeLetsTheChordRevealIt) {
  for (bool engineering : {false, true}) {
    MainWindowRig rig;
    rig.engineering = engineering;
    TfrmMain& w = rig.Start();
    QApplication::setActiveWindow(&w);
    QAction* item = w.MenuItem("menuTestP");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible());
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(item->isVisible(), engineering);
    EXPECT_EQ(w.MenuItem("N34")->isVisible(), engineering);
    auto* combine = w.findChild<TfrmCombine*>("frmCombine");
    ASSERT_NE(combine, nullptr) << "created at start, in either mode";

    // The console opens modally, finds its sequence window, and Esc closes both.
    bool opened = false;
    auto console = testing::ModalAnswer::For<TfrmTest>([&](TfrmTest& d) {
      opened = true;
      EXPECT_EQ(TfrmTest::Instance(), &d);
      testing::Named<TEzRgnBtn>(d, "BtnCombine")->Click();
      EXPECT_TRUE(combine->isVisible());
      QTest::keyClick(&d, Qt::Key_Escape);
    });
    item->trigger();
    testing::Pump();
    EXPECT_EQ(opened, engineering);
    EXPECT_EQ(TfrmTest::Instance(), nullptr);
    EXPECT_FALSE(combine->isVisible());
    EXPECT_EQ(w.findChild<TfrmCombine*>("frmCombine"), combine) << "it lives on after the console";
  }
}

// With the only programmer unplugged the console's buzzer test says why it failed and the link
// light turns red, as Read and One Touch turn it; once the programmer is plugged in again the
// upgrade dialog opens it again itself and offers the board's rows.
TEST(EngineeringConsole, ALostLinkIsSaidAndShownAndUpgradeFindsTheProgrammerAgain) {
  MainWindowRig rig;
  rig.engineering = true;
  TfrmMain& w = rig.Start();
  rig.unit().UpdateState([](sim::UnitState& s) { s.board = {0x02, 0x00}; });
  ASSERT_EQ(w.Links().LinkMark(), 'O');
  rig.unit().Unplug();
  QStringList log;
  auto console = testing::ModalAnswer::For<TfrmTest>([&](TfrmTest& d) {
    Named<TEzRgnBtn>(d, "BtnBeepH")->Click();
    log = Named<QPlainTextEdit>(d, "Memo1")->toPlainText().split('\n');
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  w.SetEngineeringMenuShown(true);
  w.MenuItem("menuTestP")->trigger();
  ASSERT_EQ(console->answered(), 1);
  const QString failed = QString::fromStdString(Txt(T_ConsoleBuzzFailed));
  ASSERT_TRUE(log.contains(failed)) << log.join('|').toStdString();
  EXPECT_EQ(log.at(log.indexOf(failed) + 1).toStdString(), ">>" + ErrorCodeText(w.Workspace().app, ec::Communication));
  EXPECT_EQ(w.Links().LinkMark(), 'E');

  rig.unit().Replug();
  auto upgrade = testing::ModalAnswer::For<TfrmUpgrade>([&](TfrmUpgrade& d) {
    testing::Pump();
    EXPECT_EQ(d.BoardVersion(), 2);
    EXPECT_FALSE(Named<QLabel>(d, "lblLink")->isVisibleTo(&d));
    d.reject();
  });
  w.MenuItem("menuUpgrade")->trigger();
  EXPECT_EQ(upgrade->answered(), 1);
  EXPECT_EQ(w.Links().LinkMark(), 'O');
}

TEST(ChipPane, FirstPageAndTheDataFileLabel) {
  MainWindowRig rig;
  TfrmMain& w = rig.Create();  // not shown: no page chosen yet
  ChipPane& pane = w.Display();
  EXPECT_FALSE(pane.InfoPageFirst());
  pane.lblFirstClick();
  EXPECT_TRUE(pane.InfoPageFirst());

  auto* file = Named<QLabel>(w, "lblFile");
  const std::string none = Msg(S_OpenFile) + "无.";
  EXPECT_EQ(file->text().toStdString(), none);
  pane.ShowDataFile("/data/a.hex", true, true);
  EXPECT_EQ(file->text().toStdString(), Msg(S_OpenFile) + "/data/a.hex");
  pane.ShowDataFile("/data/b.hex", false, false);  // failed, buffer untouched: still a.hex
  EXPECT_EQ(file->text().toStdString(), Msg(S_OpenFile) + "/data/a.hex");
  pane.ShowDataFile("/data/b.hex", false, true);  // failed after clearing: no file
  EXPECT_EQ(file->text().toStdString(), none);
}

// Without a data file the pane says so in the window's language, and again after a switch.
TEST(ChipPane, NoDataFileIsSaidInTheWindowsLanguage) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    MainWindowRig rig;
    rig.english = english;
    TfrmMain& w = rig.Start();
    auto* file = Named<QLabel>(w, "lblFile");
    EXPECT_EQ(file->text().toStdString(), Msg(S_OpenFile) + (english ? "None." : "无."));
    w.MenuItem(english ? "cnsVersion" : "enVersion")->trigger();
    EXPECT_EQ(file->text().toStdString(), Msg(S_OpenFile) + (english ? "无." : "None."));
    w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
  }
}

TEST(ChipPane, AFuseLayoutTheEditorRefusesIsReported) {
  TBinEdit view;
  testing::ScriptedPrompt prompt;
  const std::vector<int> gal = {44, 132, 20, 1, 64, 1, 0};
  ASSERT_TRUE(LayOutFuseMap(view, gal, prompt));
  EXPECT_TRUE(prompt.asked.empty());
  std::vector<int> tooMany;  // more runs than the editor takes
  for (int i = 0; i < 17; ++i) tooMany.insert(tooMany.end(), {8, 1});
  tooMany.push_back(0);
  EXPECT_FALSE(LayOutFuseMap(view, tooMany, prompt));
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].text, Msg(S_LoadAllocEro));
  EXPECT_EQ(view.Size(), 5892) << "the old map stays";
}

// A question whose Yes loses data answers No to Enter; a plain Yes/No question keeps Yes as its
// default.
TEST(MessageBoxPromptTest, AQuestionWhoseYesLosesDataAnswersNoToEnter) {
  QWidget window;
  GuiThread gui(window);
  MessageBoxPrompt prompt(window, gui);
  const struct Row {
    PromptButtons buttons;
    PromptAnswer enter;
  } rows[] = {{PromptButtons::YesNoDefaultNo, PromptAnswer::No}, {PromptButtons::YesNo, PromptAnswer::Yes}};
  for (const Row& r : rows) {
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(r.enter, prompt.Ask("", "Overwrite?", r.buttons, PromptIcon::Warning));
  }
}

}  // namespace
}  // namespace fb
