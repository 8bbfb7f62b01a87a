// The README's offline walk as a new user goes it on an installation: `cmake --install` into a
// prefix made read-only, a fresh home folder, Fusebay started as its desktop entry starts it (no
// arguments), Make Offline Project, the Vaultdesk it starts, View Projects, and fusebay-sim on the
// same programmer. The window's steps go through Fusebay's test build (the program with a driver
// of its window, and no other option) on the installed program folder; everything else is the
// installed programs. The processes run in real time, so the test waits for what they leave
// behind, boundedly.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "fusebay/app/tests/drive_script.h"
#include "fusebay/app/tests/flash_format.h"
#include "fusebay/app/tests/process_waits.h"
#include "libs/handover/vaultdesk_handover.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

using testing::Finished;
using testing::WaitUntil;

// Every file and folder below root, with its size and last write.
std::string Listing(const fs::path& root) {
  std::string out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    out += e.path().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + "\n";
  }
  return out;
}

void SetWritable(const fs::path& root, bool writable) {
  std::error_code ec;
  const auto bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const auto how = writable ? fs::perm_options::add : fs::perm_options::remove;
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    if (!e.is_symlink()) fs::permissions(e.path(), writable ? fs::perms::owner_write : bits, how, ec);
  fs::permissions(root, writable ? fs::perms::owner_write : bits, how, ec);
}

struct Installation {
  // Short: the hand-over socket lives below it.
  fs::path root = "/tmp/fb-walk-" + std::to_string(::getpid());
  fs::path prefix = root / "prefix";
  fs::path home = root / "home";
  fs::path runtime = root / "run";
  fs::path state = home / ".local" / "state" / "fusebay" / "sim-state";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

  Installation() {
    Clean();
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // A desktop session's environment, nothing of the build's.
    for (const char* name : {"FUSEBAY_HOME", "LD_LIBRARY_PATH", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "DISPLAY",
                             "WAYLAND_DISPLAY"})
      env.remove(name);
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "C.UTF-8");
  }
  ~Installation() { Clean(); }
  void Clean() {
    std::error_code ec;
    if (fs::exists(prefix, ec)) SetWritable(prefix, true);
    fs::remove_all(root, ec);
  }
  fs::path PrivateFolder() const { return runtime / ("fusebay-" + std::to_string(::getuid())); }
  fs::path Socket() const { return handover::SocketPath(PrivateFolder()); }
  bool HandoverFileLeft() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(PrivateFolder(), ec))
      if (e.path().extension() == ".qv4") return true;
    return false;
  }
  // A program of the installation, its exit code and output; -1 when it did not end in time.
  int Run(const fs::path& program, const QStringList& args, std::string* out) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(home.string()));
    p.start(QString::fromStdString(program.string()), args);
    const bool ended = p.waitForFinished(120000);
    *out = p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  // The program the desktop entry starts, as its Exec line names it (one quoted path).
  fs::path DesktopProgram(const std::string& entry) {
    std::ifstream in(prefix / "share" / "applications" / (entry + ".desktop"));
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("Exec=")) continue;
      std::string exec = line.substr(5);
      if (exec.size() >= 2 && exec.front() == '"' && exec.back() == '"') exec = exec.substr(1, exec.size() - 2);
      return exec;
    }
    return {};
  }
};

TEST(InstalledWalk, TheOfflineProjectReachesTheProgrammerEveryProgramMeets) {
  Installation i;
  std::string out;
  ASSERT_EQ(i.Run(FB_CMAKE, {"--install", FB_BUILD_DIR, "--prefix", QString::fromStdString(i.prefix.string())}, &out), 0)
      << out;
  SetWritable(i.prefix, false);
  const std::string installed = Listing(i.prefix);
  const fs::path folder = i.prefix / "lib" / "fusebay";

  // Started from the desktop entry, with nothing on its command line: the simulated programmer it
  // makes lives in the user's state folder. SIGTERM closes it as File > Exit does.
  const fs::path desktop = i.DesktopProgram("fusebay");
  ASSERT_EQ(desktop, i.prefix / "bin" / "fusebay");
  {
    QProcess fusebay;
    fusebay.setProcessEnvironment(i.env);
    fusebay.start(QString::fromStdString(desktop.string()), {});
    ASSERT_TRUE(fusebay.waitForStarted(30000));
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(i.state / "unit0.state"); }, 60))
        << "no programmer in " << i.state << "\n"
        << fusebay.readAllStandardError().toStdString();
    fusebay.terminate();
    EXPECT_TRUE(fusebay.waitForFinished(60000));
  }
  ASSERT_TRUE(fs::exists(i.state / "unit0.state"));
  testing::FormatFlashIn(i.state);  // Vaultdesk's first question, answered Yes
  if (::testing::Test::HasFatalFailure()) return;

  // The walk in the window: Make Offline Project, then View Projects, each Vaultdesk the installed
  // one and on the same programmer.
  const fs::path steps = i.root / "steps.txt";
  std::ofstream(steps) << "select ATMEL AT89S52\n"
                          "pattern\n"
                          "handover DESK1 FLASH\n"
                          "wait-held 120\n"
                          "wait-programmer 120\n"
                          "view\n"
                          "wait-held 120\n"
                          "wait-programmer 120\n"
                          "quit\n";
  QProcessEnvironment driven = i.env;
  driven.insert("FUSEBAY_HOME", QString::fromStdString(folder.string()));
  QProcess fusebay;
  fusebay.setProcessEnvironment(driven);
  fusebay.start(QString::fromUtf8(FB_FUSEBAY), {"--drive", QString::fromStdString(steps.string())});
  ASSERT_TRUE(fusebay.waitForStarted(30000));
  std::string seen;
  auto said = [&](const std::string& line) {
    fusebay.waitForReadyRead(0);
    seen += fusebay.readAllStandardOutput().toStdString();
    return seen.find(line) != std::string::npos;
  };
  auto held = [&] {
    said("");
    std::size_t n = 0;
    for (std::size_t at = seen.find("programmer: held"); at != std::string::npos; at = seen.find("programmer: held", at + 1))
      ++n;
    return n;
  };
  // Once the Vaultdesk started has the programmer Fusebay let go, and has taken its project.
  auto closeVaultdesk = [&](const std::string& after, std::size_t heldSoFar) {
    ASSERT_TRUE(WaitUntil([&] { return said(after) && held() >= heldSoFar && fs::exists(i.Socket()); })) << seen;
    ASSERT_TRUE(WaitUntil([&] { return !i.HandoverFileLeft(); })) << "the project was not taken\n" << seen;
    EXPECT_EQ(handover::CloseRunningVaultdesk(i.Socket(), 30000), handover::CloseResult::Closed) << seen;
  };
  closeVaultdesk("handover: DESK1 FLASH", 1);
  closeVaultdesk("view: started", 2);
  EXPECT_TRUE(WaitUntil([&] { return Finished(fusebay); })) << seen;
  said("");
  EXPECT_EQ(fusebay.exitCode(), 0) << seen;
  EXPECT_EQ(seen.find("programmer: not"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("prompt:"), std::string::npos) << seen;

  // fusebay-sim of the installation, without --state: the same programmer, the project whole.
  const fs::path sim = i.prefix / "bin" / "fusebay-sim";
  ASSERT_EQ(i.Run(sim, {"offline", "flash"}, &out), 0) << out;
  EXPECT_NE(out.find("DESK1"), std::string::npos) << out;
  ASSERT_EQ(i.Run(sim, {"offline", "flash", "DESK1"}, &out), 0) << out;
  EXPECT_NE(out.find("DESK1: passed"), std::string::npos) << out;
  const fs::path chip = i.root / "chip.bin";
  ASSERT_EQ(i.Run(sim, {"dump", "-o", QString::fromStdString(chip.string())}, &out), 0) << out;
  std::ifstream in(chip, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 0x2000u);
  std::size_t differ = 0;
  for (std::size_t a = 0; a < bytes.size(); ++a) differ += static_cast<std::uint8_t>(bytes[a]) != DrivePatternByte(a);
  EXPECT_EQ(differ, 0u) << "the chip the project programmed holds the window's bytes";

  // Nothing was written into the installation (root writes wherever it likes).
  if (::geteuid() != 0) {
    EXPECT_EQ(Listing(i.prefix), installed);
  }
}

}  // namespace
}  // namespace fb
