// A programmer that goes away while a Vaultdesk command runs on it: the command says so, and once
// the programmer is back the next Refresh finds it and the command works. Vaultdesk is put together
// as the program does; beside it runs Fusebay's link, which lent it one of the two programmers and
// takes that one back as soon as Vaultdesk lets go of it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <fstream>

#include "base/testing/test_folder.h"
#include "fusebay/link/programmer_share.h"
#include "fusebay/link/tests/link_rig.h"
#include "platform/polyglotte/polyglotte.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/ui/file_list_ctrl.h"
#include "vaultdesk/ui/main_frame.h"
#include "vaultdesk/ui/vaultdesk_app.h"
#include "vaultdesk/ui/vaultdesk_view.h"

namespace fb::vault {
namespace {

constexpr const char* kGoneZh = "编程器已断开(被拔出或断电), 命令没有完成。请重新连接编程器, 然后按 F5 刷新。";
constexpr const char* kGoneEn =
    "The programmer went away (unplugged or without power), and the command was not finished. Plug it in again "
    "and press F5 to find it again.";

// Records every box as the person reads it, in the language shown.
struct BoxFeedback : testing::RecordingFeedback {
  std::vector<std::string> boxes;
  void Message(int id) override {
    RecordingFeedback::Message(id);
    boxes.push_back(polyglotte::ResString(0, id));
  }
};

// Two programmers; Fusebay had the first and lent it to the Vaultdesk it started.
struct AwayRig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  BoxFeedback feedback;
  std::filesystem::path root = fb::testing::FreshTestFolder("away");
  std::filesystem::path priv = root / "private";
  std::unique_ptr<fb::testing::Instance> fusebay;
  CProgrammerShare share;
  int lent = -1;
  std::unique_ptr<VaultdeskApp> app;
  QString importFile, exportFile;

  explicit AwayRig(bool english) {
    std::vector<sim::UnitConfig> units;
    for (const char* text : {"U-0", "U-1"}) {
      sim::UnitConfig c = sim::UnitConfig::Named("Briskcut 3300U");
      c.unitText = text;
      c.cfSectors = 8000;
      units.push_back(c);
    }
    sim = std::make_shared<sim::Simulator>(clock, std::move(units));
    sim->RecordTraffic();
    std::filesystem::create_directories(priv);
    const char* src = std::getenv("FB_SOURCE_DIR");
    std::filesystem::copy_file(std::filesystem::path(src ? src : ".") / "vaultdesk" / "data" / "Vaultdesk.xml",
                               root / "Vaultdesk.xml");
    fusebay = std::make_unique<fb::testing::Instance>(sim, std::filesystem::path());
    fusebay->layer.SetHolderName("fusebay");
    EXPECT_TRUE(fusebay->comm.OpenProgrammer());
    lent = fusebay->comm.OpenedDevice();
    share.LetGo(fusebay->comm);
    VaultdeskSetup s;
    s.language = english ? "english" : "chinese";
    s.programFolder = root;
    s.links = wirebus::SimLinkFactory(sim);
    s.clock = &clock;
    s.privateFolder = priv;
    s.feedback = &feedback;
    app = std::make_unique<VaultdeskApp>(std::move(s));
    importFile = QString::fromStdString((root / "import.qv4").string());
    exportFile = QString::fromStdString((root / "export.qv4").string());
    CProjectImage project;
    EXPECT_TRUE(ParseProject(project, testing::SampleImage("Imported", 400, 3), OffsetUnit::Bytes));
    EXPECT_TRUE(app->Core().WriteExportFile(BuildMediumImage(project, Medium::Flash, kNoQuantityLimit),
                                            root / "import.qv4"));
    View().SetPrompts({[](const CProjectFileInfo&) { return true; }, [this](const QString&) { return exportFile; },
                       [this] { return importFile; }});
  }
  ~AwayRig() {
    app.reset();
    (void)polyglotte::SetResourceMan(0, "");
    polyglotte::SetPairEnglish(false);
  }

  CVaultdeskView& View() { return app->View(); }
  // Fusebay's window looks at its programmer twice a second.
  void FusebayLooks() { (void)share.Poll(fusebay->comm); }
  int RowOf(int number) {
    for (int e = 0; e < app->Core().Programmers().Count(); ++e)
      if (app->Core().Programmers().Entry(e)->number == number) return e;
    return -1;
  }
  void Open(int row) {
    View().SelectRows({row});
    View().OnOpen();
  }
  // From the programmer list down to level on programmer number (its FLASH at the file level).
  void GoTo(Level level, int number) {
    ASSERT_EQ(View().CurrentLevel(), ProgramLevel);
    if (level == ProgramLevel) return;
    const int row = RowOf(number);
    ASSERT_GE(row, 0);
    Open(row);
    ASSERT_EQ(View().CurrentLevel(), MediumLevel);
    if (level == MediumLevel) return;
    Open(static_cast<int>(View().Rows().indexOf("FLASH")));
    ASSERT_EQ(View().CurrentLevel(), FileLevel);
  }
  void F5() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&View().List(), &press);
  }
  // fusebay-sim clear-faults: every fault off, the programmer plugged in.
  void PlugBackIn(int number) {
    sim::Unit& unit = sim->GetUnit(number);
    unit.ArmFaults([](sim::Faults& f) { f = {}; });
    if (!unit.Plugged()) unit.Replug();
  }
  std::vector<std::string> NamesOn(int number) {
    const int row = RowOf(number);
    if (row < 0) return {"<not listed>"};
    app->Core().Programmers().SetCurrent(row);
    std::vector<std::string> media;
    if (!app->Core().ListMedia(media) || !app->Core().ReadDirectory(Medium::Flash)) return {"<unreadable>"};
    std::vector<std::string> names;
    for (const CProjectFileInfo& f : app->Core().Files()) names.push_back(f.name);
    return names;
  }
};

struct Command {
  const char* name;
  Level level;  // where the command is given
  std::function<void(AwayRig&, int number)> run;
  // What shows that it worked, after a run on a programmer that stayed.
  std::function<void(AwayRig&)> worked;
};

const Command kCommands[] = {
    {"open the programmer", ProgramLevel, [](AwayRig& r, int n) { r.Open(r.RowOf(n)); },
     [](AwayRig& r) { EXPECT_EQ(r.View().Rows(), (QStringList{"FLASH", "CF"})); }},
    {"open its FLASH", MediumLevel, [](AwayRig& r, int) { r.Open(static_cast<int>(r.View().Rows().indexOf("FLASH"))); },
     [](AwayRig& r) { EXPECT_EQ(r.View().Rows(), QStringList{"Kept"}); }},
    {"refresh its projects", FileLevel, [](AwayRig& r, int) { r.F5(); },
     [](AwayRig& r) { EXPECT_EQ(r.View().Rows(), QStringList{"Kept"}); }},
    {"up to its media", FileLevel, [](AwayRig& r, int) { r.View().OnUp(); },
     [](AwayRig& r) { EXPECT_EQ(r.View().Rows(), (QStringList{"FLASH", "CF"})); }},
    {"delete", FileLevel,
     [](AwayRig& r, int) {
       r.View().SelectRows({0});
       r.View().DeleteSelectedProjects();
     },
     [](AwayRig& r) {
       EXPECT_TRUE(r.View().Rows().isEmpty());
       EXPECT_TRUE(r.feedback.Said(msg::kDeleteDone));
     }},
    {"format", MediumLevel,
     [](AwayRig& r, int) {
       r.View().SelectRows({static_cast<int>(r.View().Rows().indexOf("FLASH"))});
       r.View().FormatSelectedMedium();
     },
     [](AwayRig& r) { EXPECT_TRUE(r.feedback.Said(msg::kFormatDone)); }},
    {"collate", MediumLevel,
     [](AwayRig& r, int) {
       r.View().SelectRows({static_cast<int>(r.View().Rows().indexOf("FLASH"))});
       r.View().CollateSelectedMedium();
     },
     [](AwayRig& r) { EXPECT_TRUE(r.feedback.Said(msg::kCollateDone)); }},
    {"import", FileLevel, [](AwayRig& r, int) { r.View().ImportProjectFile(); },
     [](AwayRig& r) { EXPECT_EQ(r.View().Rows(), (QStringList{"Kept", "Imported"})); }},
    {"drop", FileLevel, [](AwayRig& r, int) { r.View().AddDroppedFiles({r.importFile}); },
     [](AwayRig& r) { EXPECT_EQ(r.View().Rows(), (QStringList{"Kept", "Imported"})); }},
    {"export (its copy read back)", FileLevel,
     [](AwayRig& r, int) {
       r.View().SelectRows({0});
       r.View().OnExport();
     },
     [](AwayRig& r) {
       EXPECT_TRUE(std::filesystem::exists(r.exportFile.toStdString()));
       EXPECT_TRUE(r.feedback.Said(61509));  // the export is written
     }},
};

// Each command on either programmer (the one Fusebay lent and the other one), with the programmer
// pulled at the command's first transfer: the command says the programmer went away, in the
// interface's language, and leaves the programmer list. Plugged in again, the programmer stays
// free for Vaultdesk (Fusebay does not take back the one it lent), F5 lists both, and the same
// command then works on it. Closing Vaultdesk gives Fusebay its programmer back.
TEST(VaultdeskProgrammerAway, EachCommandThatMeetsItGoneLeavesItFoundByTheNextRefresh) {
  int row = 0;
  for (const Command& c : kCommands) {
    for (const bool pullLent : {true, false}) {
      const bool english = row++ % 2 == 1;
      SCOPED_TRACE(std::string(c.name) + (pullLent ? ", the lent programmer" : ", the other programmer") +
                   (english ? ", English" : ", Chinese"));
      AwayRig rig(english);
      rig.app->Start();
      ASSERT_EQ(rig.View().Rows().size(), 2);
      rig.FusebayLooks();
      const int pulled = pullLent ? rig.lent : 1 - rig.lent;
      // A project to work on, on the programmer the command is given to.
      rig.GoTo(FileLevel, pulled);
      ASSERT_EQ(rig.app->Core().AddProject(testing::SampleImage("Kept", 300)), 1);
      rig.View().OnRefresh();
      ASSERT_EQ(rig.View().Rows(), QStringList{"Kept"});
      while (rig.View().CurrentLevel() != ProgramLevel) rig.View().OnUp();
      rig.GoTo(c.level, pulled);
      rig.FusebayLooks();

      rig.feedback.Clear();
      rig.feedback.boxes.clear();
      rig.sim->GetUnit(pulled).ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 1; });
      c.run(rig, pulled);
      ASSERT_FALSE(rig.sim->GetUnit(pulled).Plugged()) << "the command reached the programmer";
      EXPECT_EQ(rig.feedback.boxes.empty() ? "<none>" : rig.feedback.boxes.back(), english ? kGoneEn : kGoneZh);
      EXPECT_EQ(rig.View().CurrentLevel(), ProgramLevel);
      EXPECT_EQ(rig.View().Rows().size(), 1);
      EXPECT_EQ(rig.app->Core().Programmers().Count(), 1);

      rig.FusebayLooks();
      rig.PlugBackIn(pulled);
      rig.FusebayLooks();
      EXPECT_FALSE(rig.fusebay->comm.HoldsProgrammer()) << "taken from under Vaultdesk";
      rig.F5();
      rig.FusebayLooks();
      EXPECT_EQ(rig.View().Rows().size(), 2);
      EXPECT_EQ(rig.app->Core().Programmers().Count(), 2);
      EXPECT_EQ(rig.View().PanelLines().at(0).text.right(1), QString("2"));
      if (rig.app->Core().Programmers().Count() != 2) continue;

      // The same command again, on the programmer that is back.
      rig.GoTo(c.level, pulled);
      rig.feedback.Clear();
      rig.feedback.boxes.clear();
      c.run(rig, pulled);
      EXPECT_TRUE(rig.feedback.boxes.empty()) << rig.feedback.boxes.front();
      c.worked(rig);
      EXPECT_TRUE(rig.sim->GetUnit(pulled).Plugged());

      // Vaultdesk closed: Fusebay has its programmer again.
      rig.app.reset();
      rig.FusebayLooks();
      EXPECT_TRUE(rig.fusebay->comm.HoldsProgrammer());
    }
  }
}

// Pulled while nothing runs on it, and searched for while it is away: still Vaultdesk's, found by
// the Refresh after it is back.
TEST(VaultdeskProgrammerAway, ARefreshWhileItIsAwayKeepsItForTheNextOne) {
  AwayRig rig(false);
  rig.app->Start();
  rig.FusebayLooks();
  rig.sim->GetUnit(rig.lent).Unplug();
  rig.F5();
  EXPECT_EQ(rig.View().Rows().size(), 1);
  rig.FusebayLooks();
  rig.PlugBackIn(rig.lent);
  rig.FusebayLooks();
  EXPECT_FALSE(rig.fusebay->comm.HoldsProgrammer());
  rig.F5();
  EXPECT_EQ(rig.View().Rows().size(), 2);
  EXPECT_EQ(rig.app->Core().Programmers().Count(), 2);
}

// The hand-over download meets one programmer gone: it says so, serves the other one, and lists
// the programmers that are there; plugged in again, F5 finds it and the next hand-over reaches both.
TEST(VaultdeskProgrammerAway, AHandOverThatMeetsAProgrammerGoneServesTheOtherAndFindsItAgain) {
  for (const bool pullLent : {true, false}) {
    SCOPED_TRACE(pullLent ? "the lent programmer" : "the other programmer");
    AwayRig rig(pullLent);
    // Fusebay hands a project over to the running Vaultdesk; pull: the programmer goes away as
    // the download comes to it.
    auto handOver = [&](const std::string& name, std::optional<int> pull) {
      handover::HandoverFile file;
      EXPECT_TRUE(file.Create(rig.priv));
      EXPECT_TRUE(file.Write(testing::SampleImage(name, 500)));
      file.Close();
      rig.app->TakeForwarded(handover::HandoverArguments(handover::Medium::Flash, file.Path().string(), "english"));
      EXPECT_TRUE(rig.app->DownloadArmed());
      if (pull) rig.sim->GetUnit(*pull).ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 1; });
      return rig.app->RunDownload();
    };
    rig.app->Start();
    ASSERT_EQ(rig.View().Rows().size(), 2);
    rig.FusebayLooks();
    const int pulled = pullLent ? rig.lent : 1 - rig.lent;
    const int other = 1 - pulled;
    EXPECT_FALSE(handOver("First", pulled));
    ASSERT_FALSE(rig.sim->GetUnit(pulled).Plugged());
    EXPECT_EQ(rig.feedback.boxes, std::vector<std::string>{pullLent ? kGoneEn : kGoneZh});
    EXPECT_EQ(rig.View().CurrentLevel(), ProgramLevel);
    EXPECT_EQ(rig.View().Rows().size(), 1);

    rig.FusebayLooks();
    rig.PlugBackIn(pulled);
    rig.FusebayLooks();
    EXPECT_FALSE(rig.fusebay->comm.HoldsProgrammer());
    rig.F5();
    EXPECT_EQ(rig.View().Rows().size(), 2);
    rig.feedback.boxes.clear();
    EXPECT_TRUE(handOver("Second", std::nullopt));
    EXPECT_TRUE(rig.feedback.boxes.empty());
    EXPECT_EQ(rig.NamesOn(other), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(rig.NamesOn(pulled), std::vector<std::string>{"Second"});
  }
}


// A programmer pulled while the view stands on the other one's media: Up, Back or Forward to the
// programmer list says that a programmer went away, lists and counts only the one there, and a row
// opens the programmer it shows. Plugged in again, F5 lists both.
TEST(VaultdeskProgrammerAway, ToTheListAfterOneWentAwayItIsSaidAndARowOpensTheOneItShows) {
  struct Way {
    const char* name;
    std::function<void(AwayRig&)> before;  // from the other programmer's media, before the pull
    std::function<void(AwayRig&)> go;
  } ways[] = {
      {"Up", [](AwayRig&) {}, [](AwayRig& r) { r.View().OnUp(); }},
      {"Back", [](AwayRig&) {}, [](AwayRig& r) { r.View().OnBack(); }},
      {"Forward",
       [](AwayRig& r) {
         r.View().OnUp();
         r.View().OnBack();
       },
       [](AwayRig& r) { r.View().OnForward(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    AwayRig rig(true);
    rig.app->Start();
    ASSERT_EQ(rig.View().Rows().size(), 2);
    rig.FusebayLooks();
    // The first row's programmer goes; the view stands on the second's.
    const int pulled = rig.app->Core().Programmers().Entry(0)->number;
    const int stays = 1 - pulled;
    rig.GoTo(MediumLevel, stays);
    way.before(rig);
    ASSERT_EQ(rig.View().CurrentLevel(), MediumLevel);
    rig.feedback.boxes.clear();
    rig.sim->GetUnit(pulled).Unplug();
    way.go(rig);
    EXPECT_EQ(rig.View().CurrentLevel(), ProgramLevel);
    EXPECT_EQ(rig.feedback.boxes, std::vector<std::string>{polyglotte::ResString(0, msg::kProgrammerWentAway)});
    EXPECT_EQ(rig.View().Rows().size(), 1);
    EXPECT_EQ(rig.app->Core().Programmers().Count(), 1);
    EXPECT_EQ(rig.View().PanelLines().at(0).text.right(1), QString("1"));
    rig.feedback.boxes.clear();
    rig.Open(0);
    ASSERT_NE(rig.app->Core().Programmers().Current(), nullptr);
    EXPECT_EQ(rig.app->Core().Programmers().Current()->number, stays);
    EXPECT_EQ(rig.View().CurrentLevel(), MediumLevel);
    EXPECT_TRUE(rig.feedback.boxes.empty()) << rig.feedback.boxes.front();

    rig.View().OnUp();
    rig.FusebayLooks();
    rig.PlugBackIn(pulled);
    rig.FusebayLooks();
    rig.F5();
    EXPECT_EQ(rig.View().Rows().size(), 2);
    EXPECT_EQ(rig.app->Core().Programmers().Count(), 2);
  }
}

// A pull that lands anywhere in a search (F5) leaves rows and records agreeing: the list counts
// what it shows, and each row opens a programmer that is there.
TEST(VaultdeskProgrammerAway, ASearchCutByAPullListsOnlyWhatIsThere) {
  AwayRig rig(false);
  rig.app->Start();
  rig.FusebayLooks();
  const int pulled = rig.app->Core().Programmers().Entry(0)->number;
  // The transfers a search makes to that programmer.
  rig.sim->GetUnit(pulled).ClearTraffic();
  rig.F5();
  ASSERT_EQ(rig.View().Rows().size(), 2);
  int transfers = 0;
  for (int pipe = sim::kStatusPipe; pipe <= sim::kVendorLog; ++pipe)
    transfers += static_cast<int>(rig.sim->GetUnit(pulled).Traffic(pipe).size());
  ASSERT_GT(transfers, 0);
  int listedThenGone = 0;
  for (int at = 1; at <= transfers; ++at) {
    SCOPED_TRACE(at);
    rig.sim->GetUnit(pulled).ArmFaults([at](sim::Faults& f) { f.unplugAtTransfer = at; });
    rig.feedback.boxes.clear();
    rig.F5();
    ASSERT_FALSE(rig.sim->GetUnit(pulled).Plugged());
    // Gone once the search had found it: said.
    if (!rig.feedback.boxes.empty()) {
      ++listedThenGone;
      EXPECT_EQ(rig.feedback.boxes, std::vector<std::string>{polyglotte::ResString(0, msg::kProgrammerWentAway)});
    }
    EXPECT_EQ(rig.View().Rows().size(), 1);
    EXPECT_EQ(rig.app->Core().Programmers().Count(), 1);
    rig.Open(0);
    ASSERT_NE(rig.app->Core().Programmers().Current(), nullptr);
    EXPECT_EQ(rig.app->Core().Programmers().Current()->number, 1 - pulled);
    EXPECT_EQ(rig.View().CurrentLevel(), MediumLevel);
    rig.View().OnUp();
    rig.PlugBackIn(pulled);
    rig.F5();
    ASSERT_EQ(rig.View().Rows().size(), 2);
  }
  EXPECT_GT(listedThenGone, 0) << "no pull landed after the search had found the programmer";
}

// An import whose pull lands after its last write has stored the project: it does not say the
// download failed, but that the project may have been stored; plugged in again, F5 and the list
// show it is.
TEST(VaultdeskProgrammerAway, AnImportCutAfterItsLastWriteSaysTheProjectMayBeStored) {
  AwayRig rig(true);
  rig.app->Start();
  rig.FusebayLooks();
  const int pulled = rig.lent, other = 1 - rig.lent;
  // The bytes the import writes, on the other programmer's FLASH, which is as the pulled one's.
  rig.GoTo(FileLevel, other);
  rig.sim->GetUnit(other).ClearTraffic();
  rig.View().ImportProjectFile();
  ASSERT_EQ(rig.View().Rows(), QStringList{"Imported"});
  std::int64_t bytes = 0;
  for (const sim::StorageWrite& w : rig.sim->GetUnit(other).StorageWrites())
    bytes += static_cast<std::int64_t>(w.length);
  while (rig.View().CurrentLevel() != ProgramLevel) rig.View().OnUp();

  rig.GoTo(FileLevel, pulled);
  rig.FusebayLooks();
  rig.feedback.Clear();
  rig.feedback.boxes.clear();
  rig.sim->GetUnit(pulled).ArmFaults([bytes](sim::Faults& f) { f.storage.cutAfterByte = bytes; });
  rig.View().ImportProjectFile();
  ASSERT_FALSE(rig.sim->GetUnit(pulled).Plugged()) << "the power failed after the last write";
  EXPECT_TRUE(rig.feedback.Said(msg::kMayBeStored));
  EXPECT_FALSE(rig.feedback.Said(msg::kDownloadFailed));
  EXPECT_EQ(rig.feedback.boxes, std::vector<std::string>{kGoneEn});

  rig.FusebayLooks();
  rig.PlugBackIn(pulled);
  rig.F5();
  EXPECT_EQ(rig.NamesOn(pulled), std::vector<std::string>{"Imported"});
}

}  // namespace
}  // namespace fb::vault
