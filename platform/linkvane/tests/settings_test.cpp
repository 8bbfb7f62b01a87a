#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "base/clock.h"
#include "base/paths.h"
#include "base/testing/scoped_process.h"
#include "platform/linkvane/device_lock.h"
#include "platform/linkvane/linkvane_factory.h"
#include "platform/linkvane/linkvane_settings.h"
#include "platform/linkvane/tests/lock_folder.h"

namespace fb::linkvane {
namespace {

TEST(LinkvaneSettings, ReadsItsSectionAndReportsBadValues) {
  std::vector<std::string> problems;
  auto s = ParseLinkvaneSettings(
      "[Other]\nBackend=usb\n"
      "[Linkvane]\r\n"
      " backend = USB \n"
      "VendorId=0x1234\n"
      "ProductIds=0x0001, 2\n"
      "Pipe0=0x82\n"
      "Pipe2=0x81\n"  // an IN endpoint for the command pipe
      "Pipe3=300\n"
      "Interface=1\n"
      "; comment\n"
      "SimState=/tmp/x\n",
      &problems);
  EXPECT_EQ(s.backend, Backend::Usb);
  EXPECT_EQ(s.vendorId, 0x1234);
  EXPECT_EQ(s.productIds, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(s.endpoints[0], 0x82);
  EXPECT_EQ(s.endpoints[2], LinkvaneSettings{}.endpoints[2]);
  EXPECT_EQ(s.endpoints[3], LinkvaneSettings{}.endpoints[3]);
  EXPECT_EQ(s.interfaceNumber, 1);
  EXPECT_EQ(s.simState, "/tmp/x");
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(LoadLinkvaneSettings("/nonexistent/Linkvane.ini").backend, Backend::Simulator);
}

// A USB ID is hexadecimal as lsusb and the udev rules write it, with or without 0x: a bare
// "1234" is 0x1234, never decimal; anything else keeps the default and is said with its key and
// value.
TEST(LinkvaneSettings, UsbIdsAreReadAsHexadecimal) {
  const LinkvaneSettings defaults;
  const struct Row {
    const char* text;
    std::optional<std::uint16_t> id;  // nullopt: refused
  } rows[] = {{"04B4", 0x04B4}, {"1234", 0x1234}, {"0x04b4", 0x04B4}, {" 8613 ", 0x8613}, {"12345", std::nullopt},
              {"12G4", std::nullopt}, {"0x", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::vector<std::string> problems;
    const LinkvaneSettings s = ParseLinkvaneSettings(
        std::string("[Linkvane]\nVendorId=") + r.text + "\nProductIds=" + r.text + ",5678\n", &problems);
    EXPECT_EQ(s.vendorId, r.id.value_or(defaults.vendorId));
    const std::vector<std::uint16_t> products = r.id ? std::vector<std::uint16_t>{*r.id, 0x5678} : defaults.productIds;
    EXPECT_EQ(s.productIds, products);
    ASSERT_EQ(problems.size(), r.id ? 0u : 2u);
    if (!r.id) {
      EXPECT_NE(problems[0].find("VendorId"), std::string::npos) << problems[0];
    }
  }
}

TEST(LinkvaneSettings, CommandLineOverrides) {
  LinkvaneSettings s;
  s.backend = Backend::Usb;
  std::string error;
  ASSERT_TRUE(ApplyLinkvaneArguments(s, {"fusebay", "--link=sim", "--sim-state", "/x", "-v"}, &error));
  EXPECT_EQ(s.backend, Backend::Simulator);
  EXPECT_EQ(s.simState, "/x");
  ASSERT_TRUE(ApplyLinkvaneArguments(s, {"--link", "usb"}, &error));
  EXPECT_EQ(s.backend, Backend::Usb);
  EXPECT_FALSE(ApplyLinkvaneArguments(s, {"--link=serial"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ApplyLinkvaneArguments(s, {"--sim-state"}, &error));
}

using fb::testing::ScopedEnv;

// The environment of a copy started from cron or a su shell differs from the desktop's: every copy
// finds the locks at one place all the same. A real programmer's lie in the account's home
// folder (a folder no other user can make first); simulated programmers kept in a folder lock
// there, in the folder itself.
TEST(LockFolder, EveryCopyFindsTheLocksAtOnePlaceWhateverItsEnvironment) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_TRUE(user && user->pw_dir);
  const std::filesystem::path account = std::string(user->pw_dir) + "/.local/state/fusebay/locks";
  const std::nullopt_t unset = std::nullopt;
  const struct Row {
    std::optional<std::string> runtime, state, home;
  } rows[] = {
      {"/run/user/7", "/s", "/h"}, {"run", "/s", "/h"}, {unset, unset, "/h"},
      {"", "state", "/h"},         {unset, unset, "home"}, {unset, unset, unset},
  };
  LinkvaneSettings usb;
  usb.backend = Backend::Usb;
  LinkvaneSettings sim;
  sim.simState = "/somewhere/sim-state";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.runtime.value_or("-") + " " + r.state.value_or("-") + " " + r.home.value_or("-"));
    ScopedEnv runtime("XDG_RUNTIME_DIR", r.runtime), state("XDG_STATE_HOME", r.state), home("HOME", r.home);
    EXPECT_EQ(account, DefaultLockFolder());
    EXPECT_EQ(account, LockFolderFor(usb));
    EXPECT_EQ(std::filesystem::path("/somewhere/sim-state"), LockFolderFor(sim));
  }
  // Set in Linkvane.ini, for every program of the installation alike.
  sim.lockFolder = usb.lockFolder = "/var/x";
  EXPECT_EQ(std::filesystem::path("/var/x"), LockFolderFor(sim));
  EXPECT_EQ(std::filesystem::path("/var/x"), LockFolderFor(usb));
}

// Two copies on one state folder, one started with XDG_RUNTIME_DIR and one without: the second
// does not take the programmer the first holds.
TEST(LockFolder, ACopyStartedInAnotherEnvironmentDoesNotTakeTheProgrammerHeld) {
  VirtualClock clock;
  const std::filesystem::path root = testing::FreshFolder("two-environments");
  const std::filesystem::path runtimeFolder = root / "run";
  std::filesystem::create_directories(runtimeFolder);
  std::filesystem::permissions(runtimeFolder, std::filesystem::perms::owner_all);
  std::unique_ptr<ILinkvane> first, second;
  for (const std::optional<std::string>& runtime : {std::optional<std::string>(runtimeFolder.string()),
                                                    std::optional<std::string>()}) {
    ScopedEnv env("XDG_RUNTIME_DIR", runtime), state("XDG_STATE_HOME", (root / (runtime ? "a" : "b")).string());
    std::vector<std::string> problems;
    LinkvaneSettings settings;
    std::string error;
    ASSERT_TRUE(StartupLinkvaneSettings(root, {"fusebay", "--sim-state", (root / "sim-state").string()}, settings,
                                        &problems, &error));
    std::unique_ptr<ILinkvane>& link = runtime ? first : second;
    link = CreateLinkvane(settings, clock, &error);
    ASSERT_NE(link, nullptr) << error;
  }
  ASSERT_EQ(first->OpenDevice(0), 1);
  EXPECT_EQ(second->OpenDevice(0), 0);
  EXPECT_EQ(second->HeldBy(0), std::optional<std::string>(DeviceLock::ShownName(ProgramName())));
}

// Without --sim-state (nor SimState in Linkvane.ini) the simulated programmers live in the user's
// state folder, the one fusebay-sim names; the option and the file still choose another, and a
// real programmer's settings get none.
TEST(SimStateFolder, ProgramsStartedWithoutOneMeetInTheUsersOwnFolder) {
  const std::filesystem::path folder = testing::FreshFolder("program");
  std::filesystem::create_directories(folder);
  const std::nullopt_t unset = std::nullopt;
  const struct Row {
    std::optional<std::string> state, home;
    std::string file;
    std::vector<std::string> args;
    std::string expected;
  } rows[] = {
      {"/st", "/h", "", {"fusebay"}, "/st/fusebay/sim-state"},
      {unset, "/h", "", {"vaultdesk", "--lang", "english"}, "/h/.local/state/fusebay/sim-state"},
      {"relative", "/h", "", {"fusebay"}, "/h/.local/state/fusebay/sim-state"},
      {"/st", "/h", "", {"fusebay", "--sim-state", "/mine"}, "/mine"},
      {"/st", "/h", "[Linkvane]\nSimState=/kept\n", {"fusebay"}, "/kept"},
      {"/st", "/h", "[Linkvane]\nSimState=/kept\n", {"fusebay", "--sim-state=/mine"}, "/mine"},
      {"/st", "/h", "", {"fusebay", "--link=usb"}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.expected);
    ScopedEnv state("XDG_STATE_HOME", r.state), home("HOME", r.home);
    std::ofstream(folder / kSettingsFile, std::ios::trunc) << r.file;
    LinkvaneSettings settings;
    std::string error;
    ASSERT_TRUE(StartupLinkvaneSettings(folder, r.args, settings, nullptr, &error)) << error;
    EXPECT_EQ(settings.simState, r.expected);
  }
  ScopedEnv state("XDG_STATE_HOME", "/st");
  EXPECT_EQ(DefaultSimStateFolder(), std::filesystem::path("/st/fusebay/sim-state"));
}

TEST(LockFolder, ARelativeFolderInTheSettingsIsIgnored) {
  std::vector<std::string> problems;
  auto s = ParseLinkvaneSettings("[Linkvane]\nLockFolder=locks\n", &problems);
  EXPECT_EQ("", s.lockFolder);
  EXPECT_EQ(1u, problems.size());
  EXPECT_EQ("/var/x", ParseLinkvaneSettings("[Linkvane]\nLockFolder=/var/x\n").lockFolder);
}

TEST(LockFolder, AFolderThatCannotBeKeptPrivateIsSaidSo) {
  VirtualClock clock;
  LinkvaneSettings s;
  s.simState = testing::FreshFolder("state");
  std::filesystem::create_directories(s.simState);
  const auto open = testing::FreshFolder("open");
  std::filesystem::create_directories(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  const auto file = testing::FreshFolder("file");
  std::ofstream(file) << "x";
  for (const std::filesystem::path& folder : {open, file}) {
    SCOPED_TRACE(folder);
    s.lockFolder = folder;
    std::string error;
    EXPECT_EQ(nullptr, CreateLinkvane(s, clock, &error));
    EXPECT_NE(std::string::npos, error.find(folder.string())) << error;
    EXPECT_NE(std::string::npos, error.find("LockFolder")) << error;
  }
  // A private folder, made when missing.
  s.lockFolder = testing::FreshFolder("private");
  std::string error;
  EXPECT_NE(nullptr, CreateLinkvane(s, clock, &error)) << error;
  EXPECT_EQ(std::filesystem::perms::owner_all,
            std::filesystem::status(s.lockFolder).permissions() & std::filesystem::perms::mask);
}

// The simulator takes a relative or linked state folder; the programmers' locks then live in the
// folder it resolves to, and the link starts.
TEST(LockFolder, ARelativeOrLinkedStateFolderStarts) {
  VirtualClock clock;
  const std::filesystem::path root = testing::FreshFolder("named");
  std::filesystem::create_directories(root / "real");
  std::filesystem::permissions(root, std::filesystem::perms::owner_all);
  std::filesystem::permissions(root / "real", std::filesystem::perms::owner_all);
  std::filesystem::create_directory_symlink(root / "real", root / "link");
  const auto real = std::filesystem::canonical(root / "real");
  for (const std::filesystem::path& named :
       {std::filesystem::relative(root / "real", std::filesystem::current_path()), root / "link"}) {
    SCOPED_TRACE(named);
    LinkvaneSettings s;
    s.simState = named.string();
    EXPECT_EQ(real, LockFolderFor(s));
    std::string error;
    EXPECT_NE(nullptr, CreateLinkvane(s, clock, &error)) << error;
  }
}

TEST(UdevRules, TheProgrammersIdsAreLeftForTheUserToFillIn) {
  // Any guessed ID is one other products carry too: the shipped rules grant nothing.
  std::ifstream rules(ProgramFolder() / "udev" / "70-fusebay-linkvane.rules");
  ASSERT_TRUE(rules) << ProgramFolder();
  bool rule = false;
  for (std::string line; std::getline(rules, line);) {
    EXPECT_TRUE(line.empty() || line.front() == '#') << line;
    rule = rule || (line.find("ATTRS{idVendor}") != std::string::npos && line.find("uaccess") != std::string::npos);
  }
  EXPECT_TRUE(rule) << "the template of the rule is there";
}

}  // namespace
}  // namespace fb::linkvane
