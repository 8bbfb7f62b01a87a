// One programmer for Fusebay and Vaultdesk: Fusebay lets go of it for Vaultdesk, a command while
// Vaultdesk has it says who has it, and Fusebay takes it back once Vaultdesk lets go. "Vaultdesk"
// here is another opener of the same simulated units under that name.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/messages.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/programmer_share.h"
#include "fusebay/link/tests/link_rig.h"

namespace fb {
namespace {

using testing::Rig;
using testing::Units;

struct Vaultdesk {
  linkvane::SimLinkvane link;
  Vaultdesk(Rig& rig) : link(rig.sim, rig.locks) { link.SetHolderName("vaultdesk"); }
  bool Opens(int device = 0) { return (link.OpenDevice(device) & 0xFF) != 0; }
  void Closes() { link.Destroy(); }
};

TEST(Sharing, LetGoForVaultdeskAndTakenBackByTheNextCommandOnceItIsFree) {
  Rig rig;
  CBasicComm& comm = rig.comm();
  ASSERT_TRUE(comm.OpenProgrammer());
  Vaultdesk vault(rig);
  EXPECT_FALSE(vault.Opens()) << "held while Fusebay has it";
  comm.ReleaseProgrammer();
  EXPECT_FALSE(comm.HoldsProgrammer());
  ASSERT_TRUE(vault.Opens());

  // A command meanwhile reaches nothing and says who has the programmer.
  tgStatusPacket reply{};
  rig.unit().ClearTraffic();
  EXPECT_EQ(comm.Query(1, reply), ec::Communication);
  EXPECT_EQ(comm.BusyHolder(), "vaultdesk");
  EXPECT_EQ(comm.ProgrammerHolder(), "vaultdesk");
  EXPECT_TRUE(rig.unit().Commands().empty());
  testing::RecordingStatusLine bar;
  bar.AddString("running", clDefault);
  UseBuiltInLanguage();
  ShowErrorCode(rig.first().app.ctx, comm, bar, ec::Communication);
  EXPECT_EQ(bar.Last(), Msg(S_HintBar_Ero) + "| " + Txt(T_ProgrammerInUse, {"Vaultdesk"}));
  EXPECT_EQ(rig.first().app.host.linkStatusCalls.back(), false);

  // Vaultdesk gone: the next command has it again, the same programmer, the same model.
  vault.Closes();
  EXPECT_EQ(comm.ProgrammerHolder(), std::nullopt);
  EXPECT_EQ(comm.Query(1, reply), ec::Ok);
  EXPECT_TRUE(comm.HoldsProgrammer());
  EXPECT_EQ(comm.ModelCode(), kModel3300U);
  EXPECT_FALSE(vault.Opens());
}

TEST(Sharing, OursHeldElsewhereIsWaitedForNotSwappedForAFreeOne) {
  Rig rig(Units({"Briskcut V6600", "Briskcut V6600"}));
  CBasicComm& comm = rig.comm();
  ASSERT_TRUE(comm.OpenProgrammer());
  const std::string ours = rig.first().link.DeviceKey(comm.OpenedDevice());
  comm.ReleaseProgrammer();
  Vaultdesk vault(rig);
  for (int k = 0; k < 2; ++k) {
    if (vault.link.DeviceKey(k) == ours) {
      ASSERT_TRUE(vault.Opens(k));
    }
  }
  EXPECT_FALSE(comm.OpenProgrammer());
  EXPECT_EQ(comm.BusyHolder(), "vaultdesk");
  EXPECT_EQ(comm.OpenedDevice(), -1) << "the other unit is not taken instead";
}

TEST(Sharing, AStartThatFindsItHeldLearnsWhoHasItAndNoModel) {
  Rig rig;
  Vaultdesk vault(rig);
  ASSERT_TRUE(vault.Opens());
  CBasicComm& comm = rig.comm();
  EXPECT_FALSE(comm.OpenProgrammer());
  EXPECT_EQ(comm.BusyHolder(), "vaultdesk");
  EXPECT_EQ(comm.ModelCode(), kModelNone);
  // Without any programmer the reason is not another program.
  vault.Closes();
  rig.unit().Unplug();
  EXPECT_FALSE(comm.OpenProgrammer());
  EXPECT_EQ(comm.BusyHolder(), std::nullopt);
}

// The window's look twice a second: the programmer is not taken from under a Vaultdesk that has
// not opened it yet, and is taken once Vaultdesk has had it and let go.
TEST(Sharing, PollTakesItBackOnlyAfterVaultdeskHadIt) {
  Rig rig;
  CBasicComm& comm = rig.comm();
  ASSERT_TRUE(comm.OpenProgrammer());
  CProgrammerShare share;
  share.LetGo(comm);
  EXPECT_FALSE(share.Poll(comm)) << "Vaultdesk is still starting";
  EXPECT_FALSE(comm.HoldsProgrammer());
  Vaultdesk vault(rig);
  ASSERT_TRUE(vault.Opens());
  EXPECT_FALSE(share.Poll(comm));
  vault.Closes();
  EXPECT_TRUE(share.Poll(comm));
  EXPECT_TRUE(comm.HoldsProgrammer());
  EXPECT_FALSE(share.Watching());
  EXPECT_FALSE(share.Poll(comm));

  // Found held at the start: taken as soon as it is free.
  comm.ReleaseProgrammer();
  ASSERT_TRUE(vault.Opens());
  EXPECT_FALSE(comm.OpenProgrammer());
  share.FoundHeld();
  EXPECT_FALSE(share.Poll(comm));
  vault.Closes();
  EXPECT_TRUE(share.Poll(comm));

  // Vaultdesk could not be started: it is had back at once.
  share.LetGo(comm);
  share.TakeBack(comm);
  EXPECT_TRUE(comm.HoldsProgrammer());
  EXPECT_FALSE(share.Watching());
}

// A program of this test's own that runs until End: it stands for the Vaultdesk process started.
struct Borrower {
  int input[2] = {-1, -1};
  pid_t pid = 0;
  Borrower() {
    EXPECT_EQ(::pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    char cat[] = "cat";
    char* argv[] = {cat, nullptr};
    EXPECT_EQ(::posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
  }
  // It reads its input to the end, then ends; waited for here.
  void End() {
    if (input[1] >= 0) ::close(input[1]);
    input[1] = -1;
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    pid = 0;
  }
  ~Borrower() { End(); }
};

// The Vaultdesk Fusebay started ends without having opened the programmer (closed at once, or it
// could not open it): taken back as soon as that process has ended, not before; and when another
// program has it by then (a Vaultdesk that was running already took it over), once that one lets
// go.
TEST(Sharing, PollTakesItBackOnceTheVaultdeskStartedHasEnded) {
  Rig rig;
  CBasicComm& comm = rig.comm();
  ASSERT_TRUE(comm.OpenProgrammer());
  CProgrammerShare share;
  for (bool otherHasIt : {false, true}) {
    SCOPED_TRACE(otherHasIt);
    share.LetGo(comm);
    Borrower started;
    share.LentTo(started.pid);
    EXPECT_FALSE(share.Poll(comm)) << "it is still starting";
    Vaultdesk vault(rig);
    if (otherHasIt) {
      ASSERT_TRUE(vault.Opens());
    }
    started.End();
    EXPECT_EQ(share.Poll(comm), !otherHasIt);
    if (otherHasIt) {
      vault.Closes();
      EXPECT_TRUE(share.Poll(comm));
    }
    EXPECT_TRUE(comm.HoldsProgrammer());
    EXPECT_FALSE(share.Watching());
  }
  // A process that has ended before it is named.
  share.LetGo(comm);
  pid_t gone = 0;
  {
    Borrower quick;
    gone = quick.pid;
  }
  share.LentTo(gone);
  EXPECT_TRUE(share.Poll(comm));
}

// Two copies of Fusebay and Vaultdesk on one programmer. The copy that let Vaultdesk have it has it
// back, however the other copy (started meanwhile, found it held) looks and commands first; that
// one is told another copy of Fusebay has it, and has it once that copy has closed. Vaultdesk
// itself was never kept out.
TEST(Sharing, ALentProgrammerGoesBackToTheCopyThatLentIt) {
  Rig rig;
  testing::Instance& first = rig.first();
  testing::Instance& second = rig.AddInstance();
  for (testing::Instance* copy : {&first, &second}) copy->layer.SetHolderName("fusebay");
  ASSERT_TRUE(first.comm.OpenProgrammer());
  CProgrammerShare firstShare, secondShare;
  firstShare.LetGo(first.comm);
  Vaultdesk vault(rig);
  ASSERT_TRUE(vault.Opens());
  EXPECT_FALSE(firstShare.Poll(first.comm));
  EXPECT_FALSE(second.comm.OpenProgrammer());
  EXPECT_EQ(second.comm.BusyHolder(), "vaultdesk");
  secondShare.FoundHeld();
  vault.Closes();

  EXPECT_FALSE(secondShare.Poll(second.comm));
  EXPECT_EQ(second.comm.ProgrammerHolder(), "fusebay");
  tgStatusPacket reply{};
  rig.unit().ClearTraffic();
  EXPECT_EQ(second.comm.Query(1, reply), ec::Communication);
  EXPECT_TRUE(rig.unit().Commands().empty());
  EXPECT_FALSE(second.comm.HoldsProgrammer());
  testing::RecordingStatusLine bar;
  bar.AddString("running", clDefault);
  UseBuiltInLanguage();
  ShowErrorCode(second.app.ctx, second.comm, bar, ec::Communication);
  EXPECT_EQ(bar.Last(), Msg(S_HintBar_Ero) + "| " + Txt(T_ProgrammerInUseOtherCopy));

  EXPECT_TRUE(firstShare.Poll(first.comm));
  EXPECT_TRUE(first.comm.HoldsProgrammer());
  EXPECT_EQ(first.comm.Query(1, reply), ec::Ok);
  EXPECT_FALSE(secondShare.Poll(second.comm));

  // Lent again, then that copy closes: the other has it as soon as it is free.
  firstShare.LetGo(first.comm);
  first.link.Destroy();
  rig.instances.erase(rig.instances.begin());
  EXPECT_TRUE(secondShare.Poll(second.comm));
  EXPECT_TRUE(second.comm.HoldsProgrammer());
}

}  // namespace
}  // namespace fb
