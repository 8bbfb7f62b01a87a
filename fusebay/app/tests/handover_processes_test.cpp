// Fusebay and Vaultdesk as a person runs them: two processes on one simulated programmer (one
// state folder), offscreen. Fusebay is its test build, driven by a file of steps (--drive), each
// through the code of the menu item or button; Vaultdesk is the one Fusebay starts, or one
// started before it.
// The processes run in real time, so the test waits for what they leave behind, boundedly.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <iterator>
#include <map>
#include <thread>

#include "fusebay/app/tests/drive_script.h"
#include "fusebay/app/tests/flash_format.h"
#include "fusebay/app/tests/process_waits.h"
#include "base/folder_lock.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "fusebay/projects/settings_files.h"
#include "libs/handover/vaultdesk_handover.h"
#include "platform/linkvane/linkvane_settings.h"
#include "platform/linkvane/sim_linkvane.h"
#include "platform/wirebus/wirebus_links.h"
#include "sim/core/simulator.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/ui/vault_core_qt.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

using testing::Finished;
using testing::WaitUntil;

// The process that answers on a socket: the Vaultdesk Fusebay started, for the clean-up only.
pid_t PeerOf(const fs::path& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = socket.string();
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::copy(path.begin(), path.end(), addr.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  pid_t pid = -1;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0) pid = cred.pid;
  }
  if (fd >= 0) ::close(fd);
  return pid;
}

// A process that is gone, or has ended and waits to be reaped by whoever adopted it.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t close = text.rfind(')');
  return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

struct Programs {
  fs::path root = testing::FreshTestFolder("programs");
  fs::path state = root / "sim-state";
  fs::path home = root / "program";  // the installation tree's entries; settings of its own
  // XDG_RUNTIME_DIR of both programs: the hand-over folder, the locks, the socket. Short, for
  // the socket's path.
  fs::path runtime = "/tmp/fb-e2e-" + std::to_string(::getpid());
  fs::path privateFolder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QProcess fusebay;
  QProcess vaultdesk;  // when the test starts one itself
  std::string seen;    // what Fusebay's steps printed

  Programs() {
    fs::remove_all(runtime);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    privateFolder = *handover::PrivateFolderIn(runtime);
    fs::create_directories(home);
    for (const auto& entry : fs::directory_iterator(ProgramFolder())) {
      const std::string name = entry.path().filename().string();
      if (name == "Option.ini" || name == "Extern.prm" || name == "temp") continue;
      fs::create_symlink(entry.path(), home / name);
    }
    env.insert("FUSEBAY_HOME", QString::fromStdString(home.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Not an English locale: Fusebay starts in Chinese, the language of the texts this test
    // expects, whatever the machine's own locale.
    env.insert("LC_ALL", "C.UTF-8");
    fusebay.setProcessEnvironment(env);
    vaultdesk.setProcessEnvironment(env);
    // What a program says on its error channel (a sanitizer's report among it) goes to the log.
    fusebay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vaultdesk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  }
  ~Programs() {
    // Whatever is left running goes: first as asked, then by its process id (a Vaultdesk that
    // waits in a message box gives up its socket but not its life).
    if (const pid_t pid = PeerOf(Socket()); pid > 0) {
      (void)handover::CloseRunningVaultdesk(Socket(), 10000);
      if (!WaitUntil([pid] { return ::kill(pid, 0) != 0; }, 10)) ::kill(pid, SIGKILL);
    }
    for (QProcess* p : {&fusebay, &vaultdesk}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(10000);
    }
    fs::remove_all(runtime);
  }
  fs::path Socket() const { return handover::SocketPath(privateFolder); }

  void StartFusebay(const std::string& steps) { StartCopy(fusebay, steps, state, "steps.txt"); }
  // Another copy on this installation, with a runtime folder (hand-over, socket) of its own: that
  // folder, which the test removes.
  fs::path SecondCopyFolder(QProcess& copy) {
    const fs::path folder = runtime.string() + "-2";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    QProcessEnvironment own = env;
    own.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.string()));
    copy.setProcessEnvironment(own);
    return folder;
  }
  // A copy of Fusebay driven by steps on the programmers of a state folder.
  void StartCopy(QProcess& copy, const std::string& steps, const fs::path& simState, const std::string& scriptName) {
    const fs::path script = root / scriptName;
    std::ofstream(script) << steps;
    copy.start(QString::fromUtf8(FB_FUSEBAY), {"--sim-state", QString::fromStdString(simState.string()), "--drive",
                                                QString::fromStdString(script.string())});
    ASSERT_TRUE(copy.waitForStarted(30000));
  }
  // The run script's first step: the demonstration projects (and the media's file systems).
  struct SeedRun {
    int status = -1;
    std::string err;
  };
  SeedRun RunSeed() {
    QProcess seed;
    seed.setProcessEnvironment(env);
    seed.start(QString::fromUtf8(FB_VAULTDESK_SEED), {"--sim-state", QString::fromStdString(state.string())});
    if (!seed.waitForFinished(120000)) return {};
    return {seed.exitCode(), seed.readAllStandardError().toStdString()};
  }
  void Seed() {
    const SeedRun run = RunSeed();
    ASSERT_EQ(run.status, 0) << run.err;
  }
  void StartVaultdesk() {
    vaultdesk.start(QString::fromUtf8(FB_VAULTDESK),
                    {"--lang", "english", "--sim-state", QString::fromStdString(state.string())});
    ASSERT_TRUE(vaultdesk.waitForStarted(30000));
  }
  // What Fusebay printed so far, read as it comes.
  const std::string& Seen() {
    fusebay.waitForReadyRead(0);
    seen += fusebay.readAllStandardOutput().toStdString();
    return seen;
  }
  bool Said(const std::string& line) { return Seen().find(line) != std::string::npos; }
  bool HandoverFileLeft() const {
    for (const auto& entry : fs::directory_iterator(privateFolder))
      if (entry.path().extension() == ".qv4") return true;
    return false;
  }
  // Waits for Fusebay to end; its exit code.
  int FusebayEnds() {
    EXPECT_TRUE(WaitUntil([&] { return Finished(fusebay); })) << Seen();
    Seen();
    return fusebay.exitStatus() == QProcess::NormalExit ? fusebay.exitCode() : -1;
  }

  // The projects on the FLASH of the programmer, looked at once both programs have ended.
  std::vector<std::string> FlashProjects() {
    VirtualClock clock;
    linkvane::LinkvaneSettings settings;
    settings.simState = state.string();
    std::string error;
    auto links = wirebus::MakeLinkFactory(settings, clock, &error);
    EXPECT_TRUE(links) << error;
    vault::testing::RecordingFeedback feedback;
    vault::VaultCore core(std::move(links), clock, feedback);
    std::vector<std::string> names;
    if (!core.SearchProgrammers() || !core.ReadDirectory(vault::Medium::Flash)) return names;
    for (const auto& f : core.Files()) names.push_back(f.name);
    return names;
  }
  // Vaultdesk's starts held at their beginning, as on a loaded machine: a stand-in in the program
  // folder waits for "go-<its process>" in the folder given before it runs Vaultdesk, and says
  // "started-<its process>" there first.
  void HoldVaultdeskStarts(const fs::path& held) {
    fs::create_directories(held);
    const fs::path stand = home / handover::kVaultdeskProgram;
    fs::remove(stand);
    std::ofstream(stand) << "#!/bin/sh\n"
                         << "touch '" << held.string() << "/started-'$$\n"
                         << "while [ ! -e '" << held.string() << "/go-'$$ ]; do sleep 0.02; done\n"
                         << "exec '" << (ProgramFolder() / handover::kVaultdeskProgram).string() << "' \"$@\"\n";
    fs::permissions(stand, fs::perms::owner_all);
  }
  // The Vaultdesks held so far, in the order they started in (started grows).
  static std::size_t StartedVaultdesks(const fs::path& held, std::vector<pid_t>& started) {
    for (const auto& e : fs::directory_iterator(held)) {
      const std::string name = e.path().filename().string();
      if (!name.starts_with("started-")) continue;
      const pid_t pid = std::stoi(name.substr(8));
      if (std::find(started.begin(), started.end(), pid) == started.end()) started.push_back(pid);
    }
    return started.size();
  }
  static void LetStart(const fs::path& held, pid_t vaultdesk) { std::ofstream(held / ("go-" + std::to_string(vaultdesk))); }
  // The FLASH of the programmer given the file system, the CF card left without it.
  void FormatFlash() { testing::FormatFlashIn(state); }
  // What the chip in the socket holds in zone 0 matches the steps' pattern.
  bool ChipHoldsThePattern() {
    VirtualClock clock;
    sim::Simulator sim(clock, state);
    const sim::UnitState s = sim.GetUnit(0).State();
    std::vector<std::uint8_t> bytes(s.socket.zones.empty() ? 0 : s.socket.zones[0].memory.Size());
    if (bytes.empty()) return false;
    s.socket.zones[0].memory.Read(0, bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] != DrivePatternByte(i)) return false;
    return true;
  }
};

// "Make offline project" hands the image to the Vaultdesk it starts while Fusebay stays open:
// Fusebay lets go of the programmer, Vaultdesk stores the project on the FLASH and removes the
// file only then, and once Vaultdesk has closed Fusebay programs a chip on the same programmer.
TEST(HandoverProcesses, TheProjectReachesTheFlashAndFusebayProgramsAfterVaultdeskCloses) {
  Programs p;
  p.Seed();
  if (::testing::Test::HasFatalFailure()) return;
  p.StartFusebay(
      "select ATMEL AT89S52\n"
      "pattern\n"
      "handover Line7 FLASH\n"
      "wait-programmer 120\n"
      "program\n"
      "quit\n");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(p.Socket()); })) << "Vaultdesk never started\n" << p.Seen();
  ASSERT_TRUE(WaitUntil([&] { return !p.HandoverFileLeft(); })) << "the project was not taken\n" << p.Seen();
  EXPECT_TRUE(p.Said("handover: Line7 FLASH")) << p.Seen();
  EXPECT_FALSE(p.Said("prompt:")) << p.Seen();
  EXPECT_EQ(handover::CloseRunningVaultdesk(p.Socket(), 30000), handover::CloseResult::Closed);

  EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
  EXPECT_TRUE(p.Said("programmer: back")) << p.Seen();
  EXPECT_TRUE(p.Said("program: ok")) << p.Seen();
  const std::vector<std::string> projects = p.FlashProjects();
  EXPECT_NE(std::find(projects.begin(), projects.end(), "Line7"), projects.end()) << projects.size();
  EXPECT_TRUE(p.ChipHoldsThePattern());
}

// Make Offline Project while the Vaultdesk given the project before is in the middle of storing it
// (asking whether to format the CF card, the programmer in its hands): Fusebay says that Vaultdesk
// is busy and keeps its dialog, the new project lost nowhere. That Vaultdesk killed, Fusebay says
// its project was not stored and removes the file, and the kept dialog hands the new project to a
// new Vaultdesk, which stores it. A hand-over file an earlier session left is said and removed at
// the start.
TEST(HandoverProcesses, ABusyOrKilledVaultdeskLosesNoProjectUnsaid) {
  Programs p;
  p.FormatFlash();
  if (::testing::Test::HasFatalFailure()) return;
  const std::vector<std::uint8_t> earlier = vault::testing::SampleImage("Earlier", 100);
  std::ofstream(p.privateFolder / "offline-Earl1r.qv4", std::ios::binary)
      .write(reinterpret_cast<const char*>(earlier.data()), static_cast<std::streamsize>(earlier.size()));
  p.StartFusebay(
      "select ATMEL AT89S52\n"
      "pattern\n"
      "handover Line9 CF\n"
      "wait-held 120\n"
      "handover Line10 FLASH 120\n"
      "wait-programmer 120\n"
      "quit\n");
  const std::string busy = "prompt: " + Txt(T_OfflineVaultdeskBusy);
  ASSERT_TRUE(WaitUntil([&] { return p.Said(busy) || p.fusebay.state() == QProcess::NotRunning; })) << p.Seen();
  ASSERT_TRUE(p.Said(busy)) << p.Seen();
  EXPECT_TRUE(p.Said("prompt: " + Txt(T_OfflineLeftOver, {"Earlier"}))) << p.Seen();
  EXPECT_FALSE(p.Said("handover: Line10")) << p.Seen();
  const pid_t first = PeerOf(p.Socket());
  ASSERT_GT(first, 0);
  ASSERT_EQ(::kill(first, SIGKILL), 0);

  ASSERT_TRUE(WaitUntil([&] { return p.Said("handover: Line10 FLASH"); })) << p.Seen();
  EXPECT_TRUE(WaitUntil([&] { return p.Said("prompt: " + Txt(T_OfflineNotStored, {"Line9"})); })) << p.Seen();
  ASSERT_TRUE(WaitUntil([&] { return !p.HandoverFileLeft(); })) << "the project was not taken\n" << p.Seen();
  EXPECT_EQ(handover::CloseRunningVaultdesk(p.Socket(), 30000), handover::CloseResult::Closed);
  EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
  const std::vector<std::string> projects = p.FlashProjects();
  EXPECT_EQ(projects, std::vector<std::string>{"Line10"});
}

// Make Offline Project twice in a row while the Vaultdesks start slowly (a loaded machine): the
// second one started gets the socket first and asks whether to format the CF card it was given;
// the first then forwards its project to it and ends. While the second runs, Fusebay says nothing
// of the forwarded project and leaves its file for it; killed, neither project was taken, and both
// are said not stored. The Vaultdesks' starts are held at their beginning (a stand-in in the
// program folder) and let go in that order.
TEST(HandoverProcesses, AProjectForwardedToARunningVaultdeskIsLeftToIt) {
  Programs p;
  p.FormatFlash();
  if (::testing::Test::HasFatalFailure()) return;
  const fs::path held = p.root / "held";
  p.HoldVaultdeskStarts(held);
  // Fusebay ends only once the test has heard what it says of the projects: the programmer
  // comes back at the same moment, and an end before its next look would say nothing.
  const fs::path heard = held / "heard";
  p.StartFusebay(
      "select ATMEL AT89S52\n"
      "pattern\n"
      "handover st1 FLASH\n"
      "handover st2 CF\n"
      "wait-programmer 120\n"
      "wait-file " + heard.string() + " 120\n"
      "quit\n");
  // The Vaultdesks by the order they started in.
  std::vector<pid_t> started;
  auto look = [&] { return Programs::StartedVaultdesks(held, started); };
  ASSERT_TRUE(WaitUntil([&] { return look() >= 1; })) << p.Seen();
  ASSERT_TRUE(WaitUntil([&] { return look() >= 2; })) << p.Seen();
  ASSERT_EQ(started.size(), 2u);
  auto files = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(p.privateFolder)) n += e.path().extension() == ".qv4";
    return n;
  };
  Programs::LetStart(held, started[1]);
  ASSERT_TRUE(WaitUntil([&] { return PeerOf(p.Socket()) == started[1]; })) << p.Seen();
  Programs::LetStart(held, started[0]);
  ASSERT_TRUE(WaitUntil([&] { return Ended(started[0]); })) << "the first Vaultdesk did not forward its start";
  // Fusebay looks at its hand-overs twice a second: a few looks while the second Vaultdesk runs.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(p.Said(Txt(T_OfflineNotStored, {"st1"}))) << p.Seen();
  EXPECT_EQ(files(), 2u) << "the forwarded project's file went while its Vaultdesk runs";

  ASSERT_EQ(::kill(started[1], SIGKILL), 0);
  EXPECT_TRUE(WaitUntil([&] { return p.Said(Txt(T_OfflineNotStored, {"st1"})) && p.Said(Txt(T_OfflineNotStored, {"st2"})); }))
      << p.Seen();
  EXPECT_EQ(files(), 0u);
  std::ofstream(heard) << "";
  EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
}

// Make Offline Project, then Fusebay closed and started again, and Make Offline Project once more,
// all while the first Vaultdesk is still starting (held at its beginning): the new Fusebay leaves
// that Vaultdesk its hand-over file and the programmer, and its dialog asks the programmer
// nothing. Once that Vaultdesk has stored its project, the second OK closes it (it ends, its
// socket with it) and hands the new project to a new Vaultdesk. Both projects reach the FLASH.
TEST(HandoverProcesses, AVaultdeskStillStartingKeepsItsFileAndProgrammerThroughARestart) {
  Programs p;
  p.FormatFlash();
  if (::testing::Test::HasFatalFailure()) return;
  const fs::path held = p.root / "held";
  p.HoldVaultdeskStarts(held);
  std::vector<pid_t> started;
  p.StartFusebay(
      "select ATMEL AT89S52\n"
      "pattern\n"
      "handover st1 FLASH\n"
      "quit\n");
  EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
  ASSERT_EQ(Programs::StartedVaultdesks(held, started), 1u) << p.Seen();

  const fs::path ok = held / "ok";
  p.seen.clear();
  p.StartFusebay(
      "handover-after " + ok.string() + " st2 FLASH\n"
      "wait-programmer 120\n"
      "quit\n");
  ASSERT_TRUE(WaitUntil([&] { return p.Said("handover: dialog st2") || Finished(p.fusebay); })) << p.Seen();
  EXPECT_TRUE(p.HandoverFileLeft()) << "the starting Vaultdesk's file went\n" << p.Seen();
  Programs::LetStart(held, started[0]);
  ASSERT_TRUE(WaitUntil([&] { return !p.HandoverFileLeft(); }, 60)) << "the first project was not taken\n" << p.Seen();
  std::ofstream(ok) << "";
  ASSERT_TRUE(WaitUntil([&] { return Programs::StartedVaultdesks(held, started) == 2 || Finished(p.fusebay); }, 60))
      << p.Seen();
  EXPECT_TRUE(WaitUntil([&] { return Ended(started[0]); }, 30)) << "the first Vaultdesk stayed on after it closed";
  Programs::LetStart(held, started[1]);
  EXPECT_TRUE(WaitUntil([&] { return p.Said("handover: st2 FLASH") && !p.HandoverFileLeft(); }, 60)) << p.Seen();
  EXPECT_EQ(handover::CloseRunningVaultdesk(p.Socket(), 30000), handover::CloseResult::Closed);
  EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
  EXPECT_FALSE(p.Said(Txt(T_OfflineLeftOver, {"st1"}))) << p.Seen();
  EXPECT_FALSE(p.Said(Txt(T_OfflineVaultdeskBusy))) << p.Seen();
  std::vector<std::string> projects = p.FlashProjects();
  std::sort(projects.begin(), projects.end());
  EXPECT_EQ(projects, (std::vector<std::string>{"st1", "st2"}));
}

// Fusebay started while Vaultdesk has the programmer: no question about the model, a line that
// says who has it, and the programmer taken once Vaultdesk has closed.
TEST(HandoverProcesses, FusebayStartedWhileVaultdeskRunsWaitsForTheProgrammer) {
  Programs p;
  p.StartVaultdesk();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(p.Socket()); })) << "Vaultdesk never started";
  p.StartFusebay(
      "wait-programmer 120\n"
      "select ATMEL AT89S52\n"
      "pattern\n"
      "program\n"
      "quit\n");
  const std::string inUse = "prompt: " + ProgrammerInUseText("vaultdesk");
  ASSERT_TRUE(WaitUntil([&] { return p.Said(inUse) || p.fusebay.state() == QProcess::NotRunning; })) << p.Seen();
  EXPECT_TRUE(p.Said(inUse)) << p.Seen();
  EXPECT_EQ(handover::CloseRunningVaultdesk(p.Socket(), 30000), handover::CloseResult::Closed);
  EXPECT_TRUE(p.vaultdesk.waitForFinished(30000));

  EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
  EXPECT_FALSE(p.Said("modal:")) << p.Seen();
  EXPECT_TRUE(p.Said("program: ok")) << p.Seen();
  EXPECT_TRUE(p.ChipHoldsThePattern());
}

// The run script on a machine without a display while Vaultdesk has the programmer: the seed
// tool stores nothing and says who has it, in the words and the language Fusebay uses; Fusebay starts all the
// same, prints that line rather than waiting for someone to close it, and saves its picture.
TEST(HandoverProcesses, TheRunScriptsStepsWhileVaultdeskHasTheProgrammer) {
  Programs p;
  VirtualClock clock;
  // Simulated programmers kept in a folder are locked there.
  linkvane::SimLinkvane vaultdesk(std::make_shared<sim::Simulator>(clock, p.state), p.state);
  vaultdesk.SetHolderName("vaultdesk");
  ASSERT_EQ(vaultdesk.OpenDevice(0), 1);
  ASSERT_TRUE(LoadLanguageFile(ProgramFolder() / "Lang" / "ENU.lng"));
  const std::string english = ProgrammerInUseText("vaultdesk");
  UseBuiltInLanguage();
  const std::string chinese = ProgrammerInUseText("vaultdesk");

  const Programs::SeedRun seed = p.RunSeed();
  EXPECT_EQ(seed.status, 3) << seed.err;
  // In the language both programs start in for the programs' locale (not an English one).
  EXPECT_EQ(seed.err, "vaultdesk-seed: " + chinese + "\n");

  const fs::path shot = p.root / "fusebay-main.png";
  p.fusebay.start(QString::fromUtf8(FB_FUSEBAY), {"--screenshot", QString::fromStdString(shot.string()), "--sim-state",
                                                  QString::fromStdString(p.state.string())});
  ASSERT_TRUE(p.fusebay.waitForStarted(30000));
  EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
  EXPECT_TRUE(p.Said("prompt: " + chinese) || p.Said("prompt: " + english)) << p.Seen();
  EXPECT_TRUE(p.Said("screenshot: " + shot.string())) << p.Seen();
  EXPECT_TRUE(fs::exists(shot));
}

// The run script's steps on a state folder whose unit file is damaged, in a Chinese locale and in
// an English one: each program says it cannot use the file in the language it starts in (printed,
// as a screenshot run prints its boxes, rather than waiting for someone to close it), ends with
// 1, and leaves the file as it was.
TEST(HandoverProcesses, ARefusedStateFolderIsSaidInTheStartLanguage) {
  const struct {
    const char* locale;
    const char *fusebay, *vaultdesk;  // around the file's path
  } starts[] = {
      {"C.UTF-8", "模拟编程器的状态文件 %1 不能使用, 状态文件夹保持原样: 要让这台编程器重新开始, 请删除 unit0.state.",
       "模拟编程器的状态文件 %1 不能使用, 状态文件夹保持原样: 要让这台编程器重新开始, 请删除 unit0.state。"},
      {"en_US.UTF-8",
       "The simulated programmer's state file %1 cannot be used, and the state folder is left as it is: to start this "
       "programmer afresh, remove unit0.state.",
       "The simulated programmer's state file %1 cannot be used, and the state folder is left as it is: to start this "
       "programmer afresh, remove unit0.state."},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.locale);
    Programs p;
    fs::create_directories(p.state);
    fs::permissions(p.state, fs::perms::owner_all);
    const fs::path file = p.state / "unit0.state";
    const std::string damaged = "Generation=9 x\n";
    std::ofstream(file) << damaged;
    p.env.insert("LC_ALL", start.locale);
    p.fusebay.setProcessEnvironment(p.env);
    p.vaultdesk.setProcessEnvironment(p.env);
    const QString shot = QString::fromStdString((p.root / "shot.png").string());
    const QString folder = QString::fromStdString(p.state.string());

    p.fusebay.start(QString::fromUtf8(FB_FUSEBAY), {"--screenshot", shot, "--sim-state", folder});
    ASSERT_TRUE(p.fusebay.waitForStarted(30000));
    EXPECT_EQ(p.FusebayEnds(), 1) << p.Seen();
    EXPECT_TRUE(p.Said("prompt: " + FillIn(start.fusebay, {file.string()}) + "\n")) << p.Seen();

    p.vaultdesk.start(QString::fromUtf8(FB_VAULTDESK), {"--screenshot", shot, "--sim-state", folder});
    ASSERT_TRUE(p.vaultdesk.waitForFinished(60000));
    EXPECT_EQ(p.vaultdesk.exitCode(), 1);
    const std::string said = p.vaultdesk.readAllStandardOutput().toStdString();
    EXPECT_NE(said.find("prompt: " + FillIn(start.vaultdesk, {file.string()}) + "\n"), std::string::npos) << said;

    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    EXPECT_FALSE(fs::exists(p.root / "shot.png"));
  }
}

// The numbers each "program-serial" step said the chip got, in order.
std::vector<std::string> SerialsSaid(const std::string& seen) {
  std::vector<std::string> serials;
  const std::string mark = "program: ok serial ";
  for (std::size_t at = seen.find(mark); at != std::string::npos; at = seen.find(mark, at + 1))
    serials.push_back(seen.substr(at + mark.size(), 8));
  return serials;
}

// HCS301's serial numbers through a production day on one installation: a session ended with
// File > Exit; a second copy of Fusebay (with its own programmer) started beside the next
// session; that session ended by the system (SIGTERM) after two chips; the second copy ending
// after it; and a last session. Each chip gets the next number, and no number is given twice.
TEST(SettingsProcesses, Hcs301NumbersAreNeverGivenTwiceThroughExitSignalAndASecondCopy) {
  Programs p;
  std::vector<std::string> serials;
  auto session = [&](const std::string& steps) {
    p.seen.clear();
    p.StartFusebay(steps);
  };
  auto ended = [&] {
    EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
    for (const std::string& s : SerialsSaid(p.Seen())) serials.push_back(s);
  };
  session("select MICROCHIP HCS301\ncounter 1234 2\nprogram-serial\nprogram-serial\nprogram-serial\nquit\n");
  ended();

  // The second copy reads the settings now and ends once the next session has ended.
  QProcess second;
  const fs::path runtime = p.SecondCopyFolder(second);
  const fs::path go = p.root / "second-copy-may-end";
  p.StartCopy(second, "select ATMEL AT27C010\nwait-file " + go.string() + " 600\nquit\n", p.root / "sim-state-2",
              "second.txt");
  std::string secondSaw;
  auto secondSaid = [&](const std::string& line) {
    second.waitForReadyRead(0);
    secondSaw += second.readAllStandardOutput().toStdString();
    return secondSaw.find(line) != std::string::npos;
  };
  ASSERT_TRUE(WaitUntil([&] { return secondSaid("select: AT27C010"); })) << secondSaw;

  session("program-serial\nprogram-serial\n");
  ASSERT_TRUE(WaitUntil([&] { return SerialsSaid(p.Seen()).size() == 2; })) << p.Seen();
  ASSERT_EQ(::kill(static_cast<pid_t>(p.fusebay.processId()), SIGTERM), 0);
  ended();

  std::ofstream(go) << "";
  EXPECT_TRUE(WaitUntil([&] { return Finished(second); })) << secondSaw;
  secondSaid("");
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << secondSaw;

  // The second copy left its own chip in the settings: the HCS301 is selected again.
  session("select MICROCHIP HCS301\nprogram-serial\nprogram-serial\nquit\n");
  ended();
  EXPECT_EQ(serials, (std::vector<std::string>{"00001234", "00001235", "00001236", "00001237", "00001238",
                                                "00001239", "0000123A"}));
  fs::remove_all(runtime);
}

// Copies of Fusebay on one installation (one Option.ini in the program folder), each on a
// programmer of its own (a state folder and a runtime folder apart), each driven step by step: a
// step that waits for a file lets the test say when the copy goes on.
struct Bench {
  Programs& p;
  std::string name;
  fs::path state, runtime;
  QProcess process;
  std::string seen;
  int go = 0;  // the go-files made so far

  Bench(Programs& programs, std::string benchName, bool first)
      : p(programs), name(std::move(benchName)), state(first ? p.state : p.root / ("sim-state-" + name)),
        runtime(first ? p.runtime : fs::path(p.runtime.string() + "-" + name)) {
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    QProcessEnvironment env = p.env;
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    process.setProcessEnvironment(env);
  }
  ~Bench() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
    if (runtime != p.runtime) fs::remove_all(runtime);
  }
  // The file the script's n-th wait-file step waits for.
  fs::path GoFile(int n) const { return p.root / (name + "-go-" + std::to_string(n)); }
  // Starts a session: the chip selected, then for each step its turn: "program-serial" and "quit"
  // each wait for the test's Next().
  void Start(const std::string& chip, const std::vector<std::string>& turns, const std::string& before = "") {
    std::string steps = "select " + chip + "\n" + before;
    for (const std::string& t : turns) {
      fs::remove(GoFile(++go));
      steps += "wait-file " + GoFile(go).string() + " 600\n" + t + "\n";
    }
    go -= static_cast<int>(turns.size());
    p.StartCopy(process, steps, state, name + "-" + std::to_string(go) + ".txt");
    ASSERT_TRUE(WaitUntil([&] { return Said("select: "); })) << seen;
  }
  const std::string& Seen() {
    process.waitForReadyRead(0);
    seen += process.readAllStandardOutput().toStdString();
    return seen;
  }
  bool Said(const std::string& line) { return Seen().find(line) != std::string::npos; }
  std::size_t Runs() {
    std::size_t n = 0;
    for (std::size_t at = Seen().find("program: "); at != std::string::npos; at = seen.find("program: ", at + 1)) ++n;
    return n;
  }
  // A fresh chip in the socket: every zone blank.
  void FreshChip() {
    VirtualClock clock;
    sim::Simulator sim(clock, state);
    sim.GetUnit(0).UpdateState([](sim::UnitState& s) {
      for (auto& z : s.socket.zones) z.memory.Erase();
    });
  }
  std::vector<std::uint8_t> Socket(int zone, std::uint32_t offset, std::uint32_t length) {
    VirtualClock clock;
    sim::Simulator sim(clock, state);
    std::vector<std::uint8_t> bytes(length);
    sim.GetUnit(0).State().socket.zones[static_cast<std::size_t>(zone)].memory.Read(offset, bytes);
    return bytes;
  }
  bool LastRunOk() {
    const std::size_t at = Seen().rfind("program: ");
    return at != std::string::npos && seen.compare(at, 11, "program: ok") == 0;
  }
  // The numbers the last run's window showed while it ran, each once and in order.
  std::vector<std::string> LastShown() {
    const std::size_t at = Seen().rfind("program: ");
    const std::size_t from = at == std::string::npos ? at : seen.find(" shown ", at);
    std::vector<std::string> shown;
    if (from == std::string::npos) return shown;
    std::string list = seen.substr(from + 7, seen.find_first_of(" \n", from + 7) - from - 7);
    for (std::size_t comma; (comma = list.find(',')) != std::string::npos; list.erase(0, comma + 1))
      shown.push_back(list.substr(0, comma));
    shown.push_back(list);
    return shown;
  }
  // Lets the session take its next turn.
  void Next() { std::ofstream(GoFile(++go)) << ""; }
  // The next turn a Program run: waits for its line; false when none came.
  bool Program() {
    const std::size_t before = Runs();
    FreshChip();
    Next();
    return WaitUntil([&] { return Runs() > before; });
  }
  // The next turn a step that says a line starting so: false when none came.
  bool Turn(const std::string& said) {
    auto count = [&] {
      std::size_t n = 0;
      for (std::size_t at = Seen().find(said); at != std::string::npos; at = seen.find(said, at + 1)) ++n;
      return n;
    };
    const std::size_t before = count();
    Next();
    return WaitUntil([&] { return count() > before; });
  }
  int Ends() {
    Next();
    EXPECT_TRUE(WaitUntil([&] { return Finished(process); })) << Seen();
    Seen();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
};

// What a chip of the run holds as its number: HCS301's counter (high word first), or the sample
// plug-in's eight digits; empty for a chip that got none.
std::string Hcs301Number(Bench& b) {
  const std::vector<std::uint8_t> bytes = b.Socket(3, 12, 4);
  if (bytes == b.Socket(3, 0x100, 4)) return {};  // blank, as past the zone's end
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}
std::string PluginNumber(Bench& b) {
  const std::vector<std::uint8_t> bytes = b.Socket(0, 0x10, 8);
  if (bytes == std::vector<std::uint8_t>(8, 0xFF)) return {};
  return {bytes.begin(), bytes.end()};
}

void ExpectDistinct(std::vector<std::string> numbers, std::size_t count) {
  EXPECT_EQ(numbers.size(), count);
  std::vector<std::string> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(numbers);
}

// Two copies on one installation, each with its own programmer, number chips in turn: with
// HCS301's counter and with the sample plug-in, every chip read back holds a number no other chip
// holds. A chip cut off between its write and the counter's save (another copy holds the settings
// folder, then a kill) keeps its number: the next session's chip gets another, and a chip the
// held folder stopped is said with the folder and the copy that holds it. A value of several keys
// set by both copies (the chip and its maker) is the last copy's whole.
TEST(SettingsProcesses, CopiesAndSessionsNeverGiveANumberTwice) {
  Programs p;
  const fs::path options = p.home / kOptionFile;
  const std::string hcs301 = "[Chip]\r\nChipName=HCS301\r\nManufactory=MICROCHIP\r\n"
                             "[HCS301]\r\nHcs301Up=0\r\nHcs301Hex=1\r\nHcs301Step=1\r\nHcs301Data=4693\r\nHcs301Len=2\r\n";
  std::vector<std::string> chips;  // every number read back from a chip
  {
    SCOPED_TRACE("HCS301, two copies in turn");
    std::ofstream(options) << hcs301;
    Bench a(p, "a", true), b(p, "b", false);
    ASSERT_NO_FATAL_FAILURE(a.Start("MICROCHIP HCS301", {"program-serial", "program-serial", "quit"}));
    ASSERT_NO_FATAL_FAILURE(b.Start("MICROCHIP HCS301", {"program-serial", "program-serial", "quit"}));
    for (Bench* turn : {&a, &b, &a, &b}) {
      ASSERT_TRUE(turn->Program()) << turn->seen;
      chips.push_back(Hcs301Number(*turn));
    }
    EXPECT_EQ(a.Ends(), 0) << a.seen;
    EXPECT_EQ(b.Ends(), 0) << b.seen;
    ExpectDistinct(chips, 4);
    EXPECT_EQ(chips.front(), "00001255");
  }
  {
    SCOPED_TRACE("HCS301 unticked then ticked in each window, another copy counting between");
    std::ofstream(options) << hcs301;
    Bench a(p, "a", true), b(p, "b", false);
    ASSERT_NO_FATAL_FAILURE(a.Start("MICROCHIP HCS301", {"program-serial", "box off\nprogram", "program-serial",
                                                         "box off\nonetouch", "batch on", "batch off", "quit"}));
    ASSERT_NO_FATAL_FAILURE(b.Start("MICROCHIP HCS301", {"program-serial", "program-serial", "program-serial", "quit"}));
    std::vector<std::string> numbers;
    for (Bench* turn : {&a, &b, &a, &b, &a, &a, &b, &a, &a}) {
      ASSERT_TRUE(turn->Program()) << turn->seen;
      EXPECT_TRUE(turn->LastRunOk()) << turn->seen;
      numbers.push_back(Hcs301Number(*turn));
      // The window showed the number its chip got, before the chip got it.
      const std::vector<std::string> shown = turn->LastShown();
      EXPECT_NE(std::find(shown.begin(), shown.end(), numbers.back()), shown.end())
          << numbers.back() << " not among " << ::testing::PrintToString(shown) << "\n" << turn->seen;
    }
    EXPECT_EQ(a.Ends(), 0) << a.seen;
    EXPECT_EQ(b.Ends(), 0) << b.seen;
    ExpectDistinct(numbers, 9);
  }
  {
    SCOPED_TRACE("HCS301, the settings folder held, a kill, the next session");
    Bench a(p, "a", true);
    ASSERT_NO_FATAL_FAILURE(a.Start("MICROCHIP HCS301", {"program-serial", "program-serial", "quit"}));
    {
      const FolderLock held(p.home, std::chrono::milliseconds(0));
      ASSERT_TRUE(held.ok());
      ASSERT_TRUE(a.Program()) << a.seen;
      // Past the copy's wait: no chip, and the line says which folder which copy holds, in the
      // window's language.
      EXPECT_TRUE(a.Said("program: failed")) << a.seen;
      EXPECT_TRUE(a.Said(Txt(T_FolderHeldBy, {p.home.string(), std::to_string(::getpid())}))) << a.seen;
      if (std::string n = Hcs301Number(a); !n.empty()) chips.push_back(n);
      // The next chip: killed while the copy waits for the folder (or, were the chip written
      // first, between the chip and the counter's save).
      a.FreshChip();
      a.Next();
      (void)WaitUntil([&] { return !Hcs301Number(a).empty(); }, 2);
      ASSERT_EQ(::kill(static_cast<pid_t>(a.process.processId()), SIGKILL), 0);
      a.process.waitForFinished(10000);
      if (std::string n = Hcs301Number(a); !n.empty()) chips.push_back(n);
    }
    Bench again(p, "a2", true);
    ASSERT_NO_FATAL_FAILURE(again.Start("MICROCHIP HCS301", {"program-serial", "quit"}));
    ASSERT_TRUE(again.Program()) << again.seen;
    EXPECT_TRUE(again.Said("program: ok")) << again.seen;
    chips.push_back(Hcs301Number(again));
    EXPECT_EQ(again.Ends(), 0) << again.seen;
    ExpectDistinct(chips, chips.size());
  }
  {
    SCOPED_TRACE("the sample plug-in, two copies in turn");
    // The plug-in keeps its counter beside it: a folder of the installation's own.
    fs::remove(p.home / "SerialNumber");
    fs::create_directories(p.home / "SerialNumber");
    fs::copy_file(ProgramFolder() / "SerialNumber" / "AsciiSerial.so", p.home / "SerialNumber" / "AsciiSerial.so");
    std::ofstream(options) << "[Chip]\r\nChipName=AT24C02\r\nManufactory=ATMEL\r\n";
    Bench a(p, "a", true), b(p, "b", false);
    ASSERT_NO_FATAL_FAILURE(a.Start("ATMEL AT24C02", {"program-serial", "program-serial", "quit"}, "plugin AsciiSerial.so\n"));
    ASSERT_NO_FATAL_FAILURE(b.Start("ATMEL AT24C02", {"program-serial", "program-serial", "quit"}, "plugin AsciiSerial.so\n"));
    ASSERT_TRUE(a.Said("plugin: AsciiSerial.so")) << a.seen;
    std::vector<std::string> numbers;
    for (Bench* turn : {&a, &b, &a, &b}) {
      ASSERT_TRUE(turn->Program()) << turn->seen;
      numbers.push_back(PluginNumber(*turn));
    }
    EXPECT_EQ(a.Ends(), 0) << a.seen;
    EXPECT_EQ(b.Ends(), 0) << b.seen;
    ExpectDistinct(numbers, 4);
    EXPECT_EQ(numbers.front(), "00000001");
  }
  {
    SCOPED_TRACE("the chip and its maker set by both copies");
    std::ofstream(options) << "[Chip]\r\nChipName=AT27C010\r\nManufactory=ATMEL\r\n";
    Bench a(p, "a", true), b(p, "b", false);
    ASSERT_NO_FATAL_FAILURE(a.Start("ATMEL AT24C02", {"quit"}));
    ASSERT_NO_FATAL_FAILURE(b.Start("WINBOND W25Q64JV", {"quit"}));
    EXPECT_EQ(b.Ends(), 0) << b.seen;
    EXPECT_EQ(a.Ends(), 0) << a.seen;
    const OptionValues kept = ReadOptionFile(options);
    EXPECT_EQ(kept.ChipName, "AT24C02");
    EXPECT_EQ(kept.Manufactory, "ATMEL");
  }
}

// What the user chose last stays chosen through a day's sessions on one installation: a setting set
// otherwise, then back, while another copy set it otherwise and exited, is the user's; a damaged
// project refused leaves the pin check the user turned on, and Save Project after it asks where;
// the next start shows the user's settings, and Serial Numbers tested, then closed with Escape,
// numbers no chip.
TEST(SettingsProcesses, NoSettingIsOneTheUserDidNotChooseLast) {
  Programs p;
  const fs::path options = p.home / kOptionFile;
  std::ofstream(options) << "[Chip]\r\nChipName=AT24C02\r\nManufactory=ATMEL\r\n[Setting]\r\nPinsCheck=1\r\n";
  {
    SCOPED_TRACE("set back while another copy set it otherwise");
    Bench a(p, "a", true), b(p, "b", false);
    ASSERT_NO_FATAL_FAILURE(a.Start("ATMEL AT24C02", {"pins-check on", "quit"}, "pins-check off\n"));
    ASSERT_NO_FATAL_FAILURE(b.Start("ATMEL AT24C02", {"quit"}, "pins-check off\n"));
    ASSERT_TRUE(WaitUntil([&] { return a.Said("pins-check: off") && b.Said("pins-check: off"); })) << a.seen << b.seen;
    EXPECT_EQ(b.Ends(), 0) << b.seen;
    EXPECT_FALSE(ReadOptionFile(options).PinsCheck);
    a.Next();
    ASSERT_TRUE(WaitUntil([&] { return a.Said("pins-check: on"); })) << a.seen;
    EXPECT_EQ(a.Ends(), 0) << a.seen;
    EXPECT_TRUE(ReadOptionFile(options).PinsCheck);
  }
  const fs::path project = p.root / "p1.opj", another = p.root / "p2.opj";
  {
    SCOPED_TRACE("a damaged project refused");
    Bench saving(p, "saving", true);
    ASSERT_NO_FATAL_FAILURE(saving.Start(
        "ATMEL AT24C02", {"quit"}, "pattern\npins-check off\nsave-project-as " + project.string() + "\npins-check on\n"));
    ASSERT_TRUE(WaitUntil([&] { return saving.Said("pins-check: on"); })) << saving.seen;
    EXPECT_TRUE(saving.Said("save-project-as: asked " + project.string())) << saving.seen;
    EXPECT_EQ(saving.Ends(), 0) << saving.seen;
    {
      std::fstream data(p.root / "p1_0.oda", std::ios::in | std::ios::out | std::ios::binary);
      data.seekp(3);
      data.put('\x5A');
    }
    Bench refused(p, "refused", true);
    ASSERT_NO_FATAL_FAILURE(refused.Start(
        "ATMEL AT24C02", {"quit"}, "open-project " + project.string() + "\npins-check\nsave-project " + another.string() + "\n"));
    ASSERT_TRUE(WaitUntil([&] { return refused.Said("save-project"); })) << refused.seen;
    EXPECT_TRUE(refused.Said("prompt: " + Msg(S_WrongCRC))) << refused.seen;
    EXPECT_TRUE(refused.Said("open-project: refused")) << refused.seen;
    EXPECT_TRUE(refused.Said("pins-check: on")) << refused.seen;
    EXPECT_TRUE(refused.Said("save-project: asked " + another.string())) << refused.seen;
    EXPECT_EQ(refused.Ends(), 0) << refused.seen;
    const OptionValues kept = ReadOptionFile(options);
    EXPECT_TRUE(kept.PinsCheck);
    EXPECT_EQ(kept.ProjectOpened, another.string());
  }
  {
    SCOPED_TRACE("the next start, and Serial Numbers closed after its Test");
    Bench next(p, "next", true);
    const fs::path tested = p.root / "tested.bin";
    ASSERT_NO_FATAL_FAILURE(next.Start("ATMEL AT24C02", {"program", "quit"},
                                       "pins-check\npattern\nnumbers-test " + tested.string() + " 10 13 escape\n"));
    ASSERT_TRUE(WaitUntil([&] { return next.Said("numbers-test: "); })) << next.seen;
    EXPECT_TRUE(next.Said("pins-check: on")) << next.seen;
    EXPECT_TRUE(next.Said("numbers-test: off")) << next.seen;
    ASSERT_TRUE(next.Program()) << next.seen;
    EXPECT_TRUE(next.Said("program: ok")) << next.seen;
    std::vector<std::uint8_t> pattern(4);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = DrivePatternByte(0x10 + i);
    EXPECT_EQ(next.Socket(0, 0x10, 4), pattern) << "the buffer's own bytes, no number";
    EXPECT_EQ(next.Ends(), 0) << next.seen;
  }
}

// Built-in numbers on one installation: two copies of Fusebay, each with its own programmer,
// number AT24C02 chips from one initial-value file, taking turns chip by chip (the second copy set
// up after the first). Every chip read back holds a number no other chip got.
TEST(SettingsProcesses, TwoCopiesNumberingFromOneFileGiveEveryChipItsOwnNumber) {
  Programs p;
  QProcess second;
  const fs::path runtime = p.SecondCopyFolder(second);
  std::string secondSaw;
  auto secondSeen = [&]() -> const std::string& {
    second.waitForReadyRead(0);
    secondSaw += second.readAllStandardOutput().toStdString();
    return secondSaw;
  };
  const fs::path file = p.root / "serial.bin", secondState = p.root / "sim-state-2";
  auto go = [&](const std::string& name) { return (p.root / name).string(); };
  auto steps = [&](const std::string& copy) {
    return "select ATMEL AT24C02\npattern\nnumbers " + file.string() + " 10 13\n" +
           "wait-file " + go(copy + "1") + " 600\nprogram-serial\n" +
           "wait-file " + go(copy + "2") + " 600\nprogram-serial\n" +
           "wait-file " + go(copy + "-end") + " 600\nquit\n";
  };
  p.StartFusebay(steps("a"));
  ASSERT_TRUE(WaitUntil([&] { return p.Said("numbers: "); })) << p.Seen();
  p.StartCopy(second, steps("b"), secondState, "second.txt");
  ASSERT_TRUE(WaitUntil([&] { return secondSeen().find("numbers: ") != std::string::npos; })) << secondSaw;

  auto programmed = [](const std::string& seen) {
    int n = 0;
    for (std::size_t at = seen.find("program: ok"); at != std::string::npos; at = seen.find("program: ok", at + 1)) ++n;
    return n;
  };
  auto chipNumber = [](const fs::path& state) {
    VirtualClock clock;
    sim::Simulator sim(clock, state);
    const sim::UnitState s = sim.GetUnit(0).State();
    std::vector<std::uint8_t> bytes(4);
    if (!s.socket.zones.empty() && s.socket.zones[0].memory.Size() >= 0x14) s.socket.zones[0].memory.Read(0x10, bytes);
    return bytes;
  };
  std::set<std::vector<std::uint8_t>> given;
  struct Turn {
    std::string go;
    bool first;
    int chips;
  } turns[] = {{"a1", true, 1}, {"b1", false, 1}, {"a2", true, 2}, {"b2", false, 2}};
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.go);
    std::ofstream(go(t.go)) << "";
    if (t.first)
      ASSERT_TRUE(WaitUntil([&] { return programmed(p.Seen()) == t.chips; })) << p.Seen();
    else
      ASSERT_TRUE(WaitUntil([&] { return programmed(secondSeen()) == t.chips; })) << secondSaw;
    const std::vector<std::uint8_t> chip = chipNumber(t.first ? p.state : secondState);
    EXPECT_NE(chip, std::vector<std::uint8_t>(4, 0xFF)) << "the chip got its number";
    EXPECT_TRUE(given.insert(chip).second) << "a number given twice: " << ::testing::PrintToString(chip);
  }
  std::ofstream(go("a-end")) << "";
  std::ofstream(go("b-end")) << "";
  EXPECT_EQ(p.FusebayEnds(), 0) << p.Seen();
  EXPECT_TRUE(WaitUntil([&] { return Finished(second); })) << secondSaw;
  secondSeen();
  EXPECT_EQ(second.exitCode(), 0) << secondSaw;
  fs::remove_all(runtime);
}

// The built-in number of an AT24C02 chip (two bytes at 0x10) as the dialogs show it ("50 55"),
// empty for a chip that got none; and as the file holds it, a count (its first byte lowest).
std::string NumberAt10(Bench& b) {
  const std::vector<std::uint8_t> bytes = b.Socket(0, 0x10, 2);
  if (bytes == std::vector<std::uint8_t>(2, 0xFF)) return {};
  char text[8];
  std::snprintf(text, sizeof text, "%02X %02X", bytes[0], bytes[1]);
  return text;
}
std::uint32_t FileCount(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char b[2] = {0, 0};
  in.read(reinterpret_cast<char*>(b), 2);
  return in.gcount() == 2 ? b[0] | std::uint32_t{b[1]} << 8 : 0;
}
std::string CountText(std::uint32_t n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X %02X", n & 0xFF, (n >> 8) & 0xFF);
  return text;
}

// Built-in numbers of AT24C02 from one initial-value file, through the doors that hand numbers
// out. Sessions take turns between the file first named and the project saved from it (the
// project first or the file first; four sessions and three). Two benches on one installation
// number from one file while one makes offline projects (a quantity of 2, then none) and both
// save projects (Save Project As, Save Project) between their chips. Every chip read back holds a
// number no chip or offline project got, and the file never goes down.
TEST(SettingsProcesses, EveryDoorTakesItsNumbersFromTheFileAsItStands) {
  Programs p;
  std::vector<std::string> numbers;  // every number a chip or an offline project got
  struct Turn {
    char bench;        // 'a' or 'b'
    std::string step;  // "program-serial" or another step (its line's start)
  };
  // Runs the turns on the benches, each number read back, the file looked at after each turn.
  auto run = [&](std::map<char, Bench*> benches, const fs::path& file, const std::vector<Turn>& turns) {
    std::uint32_t kept = FileCount(file);
    for (const Turn& t : turns) {
      SCOPED_TRACE(std::string(1, t.bench) + ": " + t.step);
      Bench& b = *benches.at(t.bench);
      if (t.step == "program-serial") {
        ASSERT_TRUE(b.Program()) << b.seen;
        EXPECT_TRUE(b.Said("program: ok")) << b.seen;
        numbers.push_back(NumberAt10(b));
      } else if (t.step.starts_with("quantity ")) {
        // An offline project: its block is the file's number on and the file moves past it.
        const bool limited = !t.step.starts_with("quantity none");
        const std::uint32_t first = FileCount(file);
        ASSERT_TRUE(b.Turn("programmer: ")) << b.seen;
        const std::uint32_t next = FileCount(file);
        if (limited) {
          EXPECT_TRUE(b.Said("prompt: " + Txt(T_OfflineSnMovedOn, {CountText(first), "2", CountText(next)}))) << b.seen;
          EXPECT_EQ(next, first + 2);
          for (std::uint32_t n = first; n < next; ++n) numbers.push_back(CountText(n));
        } else {
          EXPECT_TRUE(b.Said("prompt: " + Txt(T_OfflineSnShared, {CountText(first)}))) << b.seen;
          EXPECT_EQ(next, first);
        }
      } else {
        ASSERT_TRUE(b.Turn(t.step.substr(0, t.step.find(' ')) + ": ")) << b.seen;
      }
      const std::uint32_t now = FileCount(file);
      EXPECT_GE(now, kept) << "the file went down";
      kept = now;
    }
    for (auto& [name, b] : benches) EXPECT_EQ(b->Ends(), 0) << b->seen;
  };
  // Each lot (one file) gives every number once.
  auto lotEnds = [&] {
    ExpectDistinct(numbers, numbers.size());
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), std::string()), 0) << "a chip got no number";
    numbers.clear();
  };
  auto steps = [](const std::vector<Turn>& turns) {
    std::vector<std::string> out;
    for (const Turn& t : turns) out.push_back(t.step);
    out.push_back("quit");
    return out;
  };

  // Sessions one after another: 'f' numbers from the file (the first one saves the project), 'p'
  // opens the project.
  for (const std::string order : {"fpfp", "ffp"}) {
    SCOPED_TRACE(order);
    const fs::path file = p.root / ("serial-" + order + ".bin"), project = p.root / ("sn-" + order + ".opj");
    for (std::size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE(i + 1);
      std::vector<Turn> turns = {{'a', "program-serial"}};
      if (i == 0) turns.insert(turns.end(), {{'a', "save-as " + project.string()}, {'a', "program-serial"}});
      Bench s(p, order + std::to_string(i), true);
      const std::string before = order[i] == 'f' ? "pattern\nnumbers " + file.string() + " 10 11\n"
                                                 : "open-project " + project.string() + "\n";
      ASSERT_NO_FATAL_FAILURE(s.Start("ATMEL AT24C02", steps(turns), before));
      ASSERT_TRUE(WaitUntil([&] { return s.Said("numbers: ") || s.Said("open-project: "); })) << s.seen;
      ASSERT_NO_FATAL_FAILURE(run({{'a', &s}}, file, turns));
    }
    lotEnds();
  }

  // Two benches: Vaultdesk (a stand-in that ends at once) is only handed the offline projects.
  const fs::path vaultdesk = p.home / handover::kVaultdeskProgram;
  fs::remove(vaultdesk);
  std::ofstream(vaultdesk) << "#!/bin/sh\nexit 0\n";
  fs::permissions(vaultdesk, fs::perms::owner_all);
  const fs::path file = p.root / "two.bin";
  const std::string offline2 = "quantity 2\nhandover L1 FLASH\nwait-programmer 60";
  const std::string offline = "quantity none\nhandover L2 FLASH\nwait-programmer 60";
  // Each door of one bench after the other bench moved the file on.
  const std::vector<Turn> turns = {
      {'a', "program-serial"}, {'b', "program-serial"}, {'a', offline2},
      {'b', "program-serial"}, {'a', "save-as " + (p.root / "pa.opj").string()},
      {'a', "program-serial"}, {'b', "save-as " + (p.root / "pb.opj").string()},
      {'b', "program-serial"}, {'a', "save-project"},
      {'a', "program-serial"}, {'b', offline},
      {'a', "program-serial"}, {'b', "save-project"},
      {'b', "program-serial"}};
  std::vector<Turn> ofA, ofB;
  for (const Turn& t : turns) (t.bench == 'a' ? ofA : ofB).push_back(t);
  Bench a(p, "a", true), b(p, "b", false);
  const std::string before = "pattern\nnumbers " + file.string() + " 10 11\n";
  ASSERT_NO_FATAL_FAILURE(a.Start("ATMEL AT24C02", steps(ofA), before));
  ASSERT_TRUE(WaitUntil([&] { return a.Said("numbers: "); })) << a.seen;
  ASSERT_NO_FATAL_FAILURE(b.Start("ATMEL AT24C02", steps(ofB), before));
  ASSERT_TRUE(WaitUntil([&] { return b.Said("numbers: "); })) << b.seen;
  ASSERT_NO_FATAL_FAILURE(run({{'a', &a}, {'b', &b}}, file, turns));
  // (The offline project without a limit numbers on from the window's number, as the window
  // said: no number of its own.)
  lotEnds();
}

}  // namespace
}  // namespace fb
