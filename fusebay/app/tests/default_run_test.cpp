// The default run as a person meets it: the program's own link start-up on a fresh state folder
// (as scripts/run.sh starts it, also after vaultdesk-seed made the folder), the main window's
// set-up, a chip chosen, a file opened and programmed, with nothing seated by the test; then
// another chip type chosen.

#include <QApplication>
#include <QProcess>
#include <QToolButton>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "fusebay/app/link_start.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/ui/program_forms.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/operations/ui/dialog_timer.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"
#include "sim/core/simulator.h"

namespace fb {
namespace {

// The unit as another program sharing the folder (fusebay-sim) finds it.
sim::UnitState SeenFromOutside(const std::filesystem::path& folder) {
  VirtualClock clock;
  sim::Simulator other(clock, folder);
  return other.GetUnit(0).State();
}

// The run script's order: the demonstration projects go onto the programmer first, so the state
// folder is the seeder's before Fusebay ever sees it.
void Seed(const std::filesystem::path& folder) {
  QProcess seed;
  seed.start(QString::fromUtf8(FB_VAULTDESK_SEED), {"--sim-state", QString::fromStdString(folder.string())});
  ASSERT_TRUE(seed.waitForFinished(120000));
  ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
}

// Fusebay as the run script starts it on folder: AT89S52 chosen, a file loaded and programmed,
// with nothing seated by the test; then another chip type chosen.
void WholeJob(const std::filesystem::path& folder) {
  DialogTimer::SetManual(true);
  QApplication::setQuitOnLastWindowClosed(false);
  VirtualClock clock;
  LinkStart start = StartLinkLayer({"fusebay", "--sim-state", folder.string()}, clock);
  ASSERT_TRUE(start.link) << start.error;
  MainWindowSetup setup;
  setup.link = start.link.get();
  setup.clock = &clock;
  setup.settingsFolder = testing::FreshTestFolder("settings");
  ProgramForms forms(setup);
  TfrmMain& w = *forms.frmMain;
  testing::ScriptedPrompt prompt;
  w.SetPrompt(&prompt);
  w.show();
  testing::Pump();

  ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
  sim::UnitState seen = SeenFromOutside(folder);
  EXPECT_EQ(seen.socketMode, sim::SocketMode::Match);
  EXPECT_TRUE(seen.socket.inserted);
  EXPECT_EQ(seen.socket.family, "mcu");
  EXPECT_EQ(seen.socket.id, (std::vector<std::uint8_t>{0x1E, 0x52, 0x06}));
  EXPECT_EQ(seen.pins.chipPins, 40);

  testing::Bytes image(0x2000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 5 + (i >> 9));
  const auto file = testing::FreshTestFolder("files") / "firmware.hex";
  std::ofstream(file, std::ios::binary) << testing::IntelHex(image);
  const testing::LoadSeen loaded =
      testing::RunLoadCommand([&] { w.Loading().OpenDataFile(); }, file, testing::LoadSettings{});
  ASSERT_EQ(loaded.answeredLoads, 1);

  std::string result;
  auto program = testing::ModalAnswer::For<TfrmProgram>([&](TfrmProgram& d) {
    testing::Named<QPushButton>(d, "BtnProgram")->click();
    result = testing::LastLine(d);
    testing::SaveShot(d, "default-run-program-success");
    testing::Named<QPushButton>(d, "BtnCancel")->click();
  });
  testing::Named<QToolButton>(w, "BtnProgram")->click();
  ASSERT_EQ(program->answered(), 1);
  EXPECT_TRUE(result.starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)))) << result;
  EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;

  seen = SeenFromOutside(folder);
  testing::Bytes chip(image.size());
  seen.socket.zones[0].memory.Read(0, chip);
  EXPECT_EQ(chip, image) << "the chip in the state folder holds the file";

  // Another chip type: a fresh chip of it goes in.
  ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
  seen = SeenFromOutside(folder);
  EXPECT_EQ(seen.socket.family, "serial-eeprom");
  EXPECT_TRUE(seen.socket.id.empty());
  EXPECT_EQ(seen.socket.zones[0].memory.Size(), 256u);
  EXPECT_TRUE(seen.socket.zones[0].memory.Pages().empty()) << "blank";
  EXPECT_EQ(seen.pins.chipPins, 8);

  w.close();
  testing::Pump();
}

TEST(DefaultRun, AFreshStateFolderDoesTheWholeJobAndTheNextChipTypeIsSeated) {
  WholeJob(testing::FreshTestFolder("run") / "sim-state");
}

TEST(DefaultRun, AStateFolderTheSeederMadeFirstFollowsTheChosenChipToo) {
  const auto folder = testing::FreshTestFolder("seeded") / "sim-state";
  Seed(folder);
  if (HasFatalFailure()) return;
  WholeJob(folder);
}

// A state folder the program cannot use is said in the program's language, for each thing it
// can be refused for: the folder itself, a lock file in it, a unit's state file. The simulator's
// own words stay behind as the error, for the terminal and the box's details.
TEST(DefaultRun, ARefusedStateFolderIsSaidInTheProgramsLanguage) {
  namespace fs = std::filesystem;
  using Kind = sim::StateRefusal::Kind;
  const struct {
    const char* what;
    void (*spoil)(const fs::path& folder);
    Kind kind;
    const char* refused;  // below the folder; "" for the folder itself
    const char *zh, *en;  // around the refused path
    const char* given = "";  // the state folder the program is given, below the folder
    const char* blocked = "";  // the folder the error names as the one that could not be made
  } cases[] = {
      {"a folder others can write to", [](const fs::path& f) { fs::permissions(f, fs::perms::all); }, Kind::Folder, "",
       "模拟编程器的状态文件夹 %1 不能使用: 它必须是您自己的文件夹, 其他用户不能写入.",
       "The simulated programmers' state folder %1 cannot be used: it must be a folder of your own that no other "
       "user can write to."},
      {"a lock file that is a link", [](const fs::path& f) { fs::create_symlink("/dev/null", f / "units.lock"); },
       Kind::LockFile, "units.lock",
       "模拟编程器状态文件夹中的锁文件 %1 不能使用: 它必须是您自己的普通文件, 不能是链接.",
       "The lock file %1 in the simulated programmers' state folder cannot be used: it must be a regular file of "
       "your own, not a link."},
      {"a damaged state file", [](const fs::path& f) { std::ofstream(f / "unit0.state") << "Generation=9 x\n"; },
       Kind::UnitFile, "unit0.state",
       "模拟编程器的状态文件 %1 不能使用, 状态文件夹保持原样: 要让这台编程器重新开始, 请删除 unit0.state.",
       "The simulated programmer's state file %1 cannot be used, and the state folder is left as it is: to start "
       "this programmer afresh, remove unit0.state."},
      // A home folder nobody may write to, or a file where a folder should be: the folder cannot be
      // made, which is not a question of whose it is; the error names the level that failed.
      {"a folder that cannot be made", [](const fs::path& f) { std::ofstream(f / "file") << ""; },
       Kind::FolderNotMade, "file/state/sim",
       "模拟编程器的状态文件夹 %1 无法创建: 它所在的文件夹不能写入, 或路径中有同名文件. 请用 --sim-state 选择另一个文件夹.",
       "The simulated programmers' state folder %1 cannot be created: a folder on its path cannot be written to, or "
       "a file stands in its way. Choose another folder with --sim-state.",
       "file/state/sim", "file/state"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = testing::FreshTestFolder("refused") / "sim-state";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    c.spoil(folder);
    VirtualClock clock;
    LinkStart start = StartLinkLayer({"fusebay", "--sim-state", (*c.given ? folder / c.given : folder).string()}, clock);
    ASSERT_FALSE(start.link);
    ASSERT_TRUE(start.stateRefused) << start.error;
    EXPECT_EQ(start.stateRefused->kind, c.kind);
    const std::string path = (*c.refused ? folder / c.refused : folder).string();
    EXPECT_EQ(start.stateRefused->file, path);
    EXPECT_EQ(StateRefusalText(*start.stateRefused), FillIn(c.zh, {path}));
    ASSERT_TRUE(LoadLanguageFile(ProgramFolder() / "Lang" / "ENU.lng"));
    EXPECT_EQ(StateRefusalText(*start.stateRefused), FillIn(c.en, {path}));
    UseBuiltInLanguage();
    EXPECT_NE(start.error.find(path), std::string::npos) << start.error;
    if (*c.blocked) {
      EXPECT_NE(start.error.find((folder / c.blocked).string() + ": " + SystemReason(ENOTDIR)), std::string::npos)
          << start.error;
    }
  }
}

// A state file that names more than there is memory for is refused as such: the box says so in
// its own text, not only in the simulator's words behind it.
TEST(DefaultRun, AStateFileNamingMoreThanMemoryHoldsIsSaidSo) {
  const std::filesystem::path file = "/home/someone/sim-state/unit2.state";
  const sim::StateRefusal refused{sim::StateRefusal::Kind::UnitFileTooLarge, file};
  EXPECT_EQ(StateRefusalText(refused),
            "内存不足, 无法读入模拟编程器的状态文件 /home/someone/sim-state/unit2.state 所含的内容, 状态文件夹保持原样: "
            "请关闭其他程序后再试; 要让这台编程器重新开始, 请删除 unit2.state.");
  ASSERT_TRUE(LoadLanguageFile(ProgramFolder() / "Lang" / "ENU.lng"));
  EXPECT_EQ(StateRefusalText(refused),
            "There is not enough memory for what the simulated programmer's state file "
            "/home/someone/sim-state/unit2.state holds, and the state folder is left as it is: close other programs "
            "and try again, or, to start this programmer afresh, remove unit2.state.");
  UseBuiltInLanguage();
}

}  // namespace
}  // namespace fb
