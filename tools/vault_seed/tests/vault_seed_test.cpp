// vaultdesk-seed on a state folder whose programmer another program (standing in for a running
// Vaultdesk or Fusebay) holds: it says which program has it, as Fusebay does, touches nothing it
// cannot have, and seeds the rest.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/clock.h"
#include "base/messages.h"
#include "base/testing/captured_run.h"
#include "base/testing/scoped_process.h"
#include "base/testing/test_folder.h"
#include "platform/linkvane/device_lock.h"
#include "platform/linkvane/linkvane_settings.h"
#include "platform/linkvane/sim_linkvane.h"
#include "sim/core/simulator.h"
#include "tools/vault_seed/vault_seed.h"

namespace fb::vaultseed {
namespace {

namespace fs = std::filesystem;

using Result = testing::CapturedRun;

// A state folder of `units` programmers, the lock folder private to the test.
struct Rig {
  fs::path root;
  fs::path state;
  fs::path runtime;
  std::optional<testing::ScopedEnv> runtimeEnv;
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;

  explicit Rig(int units) : root(testing::FreshTestFolder("seed")), state(root / "sim-state"), runtime(root / "run") {
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    runtimeEnv.emplace("XDG_RUNTIME_DIR", runtime.string());
    sim = std::make_shared<sim::Simulator>(clock, state, std::vector<sim::UnitConfig>(static_cast<std::size_t>(units)));
  }

  // Another program's hold on one programmer, with the name it leaves in the lock.
  std::unique_ptr<linkvane::SimLinkvane> Hold(int unit, const std::string& holder) {
    linkvane::LinkvaneSettings settings;
    settings.simState = state.string();
    auto link = std::make_unique<linkvane::SimLinkvane>(sim, linkvane::LockFolderFor(settings));
    link->SetHolderName(holder);
    EXPECT_EQ(link->OpenDevice(unit), 1);
    return link;
  }

  Result Seed() {
    return testing::Captured([this](std::ostream& out, std::ostream& err) {
      return RunVaultSeed({"--sim-state", state.string()}, clock, out, err);
    });
  }
};

TEST(VaultSeed, AHeldProgrammerIsSaidToBeInUseByItsHolderAndSeededOnceFree) {
  for (const char* holder : {"vaultdesk", "fusebay", ""}) {
    SCOPED_TRACE(holder);
    Rig rig(1);
    auto other = rig.Hold(0, holder);
    const Result held = rig.Seed();
    EXPECT_EQ(held.status, kProgrammerInUse);
    EXPECT_EQ(held.err, "vaultdesk-seed: " + ProgrammerInUseText(holder) + "\n");
    EXPECT_EQ(held.out, "");
    if (std::string(holder) != "vaultdesk") continue;
    // Vaultdesk closed: nothing was stored while it had the programmer, so now everything is.
    other.reset();
    const Result free = rig.Seed();
    EXPECT_EQ(free.status, kSeeded) << free.err;
    EXPECT_NE(free.out.find("programmer 0 FLASH: 2 projects added"), std::string::npos) << free.out;
  }
}

// One programmer of two held: the other is seeded, and the held one is not passed over in silence.
TEST(VaultSeed, TheFreeProgrammersAreSeededBesideAHeldOne) {
  Rig rig(2);
  auto fusebay = rig.Hold(1, "fusebay");
  const Result r = rig.Seed();
  EXPECT_EQ(r.status, kProgrammerInUse);
  EXPECT_EQ(r.err, "vaultdesk-seed: " + ProgrammerInUseText("fusebay") + "\n");
  EXPECT_NE(r.out.find("programmer 0 FLASH: 2 projects added"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("programmer 1"), std::string::npos) << r.out;
}

// Its questions and the line it shares with Fusebay come in the language Vaultdesk starts in
// for the environment: English for an English locale, Chinese for another.
TEST(VaultSeed, AsksInTheEnvironmentsLanguage) {
  struct Case {
    const char* locale;
    const char* question;  // the FLASH of a fresh programmer has no file system yet
    const char* inUse;
  } cases[] = {{"en_US.UTF-8", "The FLASH holds no project file system. Format it now?", "The programmer is in use by Fusebay"},
               {"zh_CN.UTF-8", "FLASH中没有工程文件系统。现在格式化吗?", "编程器正被 Fusebay 使用"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    testing::ScopedEnv locale("LC_ALL", std::string(c.locale));
    UseStartLanguage();
    Rig rig(2);
    auto fusebay = rig.Hold(1, "fusebay");
    const Result r = rig.Seed();
    EXPECT_NE(r.out.find(std::string(c.question)), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.inUse), std::string::npos) << r.err;
  }
  // The other tests expect the built-in texts.
  testing::ScopedEnv chinese("LC_ALL", std::string("zh_CN.UTF-8"));
  UseStartLanguage();
}

}  // namespace
}  // namespace fb::vaultseed
