#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "base/messages.h"
#include "fusebay/projects/offline_handover.h"
#include "libs/handover/testing/fake_vaultdesk.h"
#include "fusebay/projects/tests/offline_chip.h"
#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/password_block.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

struct RecordingStarter : IProgramStarter {
  bool Start(const fs::path& program, const std::vector<std::string>& args, std::int64_t* process) override {
    calls.push_back({program, args});
    *process = 4700 + static_cast<std::int64_t>(calls.size());
    // What Vaultdesk would find at that moment.
    if (args.size() >= 4 && fs::exists(args[3])) {
      struct stat st {};
      ::lstat(args[3].c_str(), &st);
      fileMode = st.st_mode & 07777;
      std::ifstream in(args[3], std::ios::binary);
      image.assign(std::istreambuf_iterator<char>(in), {});
    }
    return result;
  }
  struct Call {
    fs::path program;
    std::vector<std::string> args;
  };
  std::vector<Call> calls;
  bool result = true;
  int fileMode = 0;
  std::string image;
};

struct Rig {
  fs::path base = fs::temp_directory_path() / ("fb-offline-handover-" + std::to_string(::getpid()));
  fs::path programFolder = base / "program";
  fs::path privateFolder;
  RecordingStarter starter;
  std::unique_ptr<CBasicInfo> chip = testing::OfflineChip(64);
  testing::FakeZoneData buffer;
  std::vector<std::uint8_t> serial = std::vector<std::uint8_t>(16, 0x5A);
  OfflineInputs in;
  OfflineSettingsGroup settings;

  Rig() {
    fs::remove_all(base);
    fs::create_directories(programFolder);
    privateFolder = *handover::PrivateFolderIn(base);
    testing::ShapeBuffer(buffer, *chip);
    in.chip = chip.get();
    in.buffer = &buffer;
    in.algorithmRead = true;
    in.serialCode = serial;
    in.batchList.fill(kOperationListEnd);
    settings.ProjectName = "Line 7 /L x";
    settings.Target = 2;
    settings.PasswordBlock = *offline::MakePasswordBlock("123456");
  }
  ~Rig() { fs::remove_all(base); }
  void InstallVaultdesk() {
    const fs::path program = programFolder / handover::kVaultdeskProgram;
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  HandoverSetup Setup() { return {programFolder, privateFolder, &starter}; }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(privateFolder)) files.push_back(e.path());
    return files;
  }
};

TEST(OfflineHandover, ImageGoesThroughAPrivateFileToVaultdeskByArgumentList) {
  Rig rig;
  rig.InstallVaultdesk();
  HandoverOutcome out = HandOverProject(rig.Setup(), rig.in, rig.settings, false);
  ASSERT_TRUE(out.started) << out.message;
  ASSERT_EQ(rig.starter.calls.size(), 1u);
  const auto& call = rig.starter.calls[0];
  EXPECT_TRUE(call.program.is_absolute());
  EXPECT_EQ(call.program, fs::absolute(rig.programFolder / "vaultdesk"));
  EXPECT_EQ(call.args, (std::vector<std::string>{"--medium", "CF", "--file", out.file.string(), "--lang", "english"}));
  EXPECT_EQ(out.file.parent_path(), rig.privateFolder);
  EXPECT_EQ(rig.starter.fileMode, 0600);
  // The file holds the whole image and nothing else; the block in it is the scrambled one.
  offline::OfflineImage image;
  const std::vector<std::uint8_t> bytes(rig.starter.image.begin(), rig.starter.image.end());
  ASSERT_EQ(offline::ReadOfflineImage(bytes, image), offline::ImageFault::None);
  EXPECT_EQ(image.name, "Line 7 /L x");
  EXPECT_EQ(image.password, rig.settings.PasswordBlock);
  // Neither the arguments nor any message carry the password.
  for (const std::string& a : call.args) EXPECT_EQ(a.find("123456"), std::string::npos);
  EXPECT_TRUE(out.message.empty());
  // The view button: the language alone.
  EXPECT_TRUE(ViewProjects(rig.Setup(), true).empty());
  EXPECT_EQ(rig.starter.calls[1].args, (std::vector<std::string>{"--lang", "chinese"}));
}

TEST(OfflineHandover, FileRemovedWhenVaultdeskCannotStart) {
  Rig rig;
  // Missing program: nothing started, no file left, the user told.
  HandoverOutcome out = HandOverProject(rig.Setup(), rig.in, rig.settings, true);
  EXPECT_FALSE(out.started);
  EXPECT_TRUE(rig.starter.calls.empty());
  EXPECT_NE(out.message.find("vaultdesk"), std::string::npos);
  EXPECT_TRUE(rig.Files().empty());
  EXPECT_FALSE(ViewProjects(rig.Setup(), true).empty());
  // Present but the start fails.
  rig.InstallVaultdesk();
  rig.starter.result = false;
  out = HandOverProject(rig.Setup(), rig.in, rig.settings, true);
  EXPECT_FALSE(out.started);
  EXPECT_EQ(rig.starter.calls.size(), 1u);
  EXPECT_TRUE(rig.Files().empty());
  // A build that is refused leaves no file either and says why.
  rig.starter.result = true;
  rig.in.serialCode = {};
  out = HandOverProject(rig.Setup(), rig.in, rig.settings, true);
  EXPECT_FALSE(out.started);
  EXPECT_FALSE(out.message.empty());
  EXPECT_TRUE(rig.Files().empty());
  // A folder that cannot take the file is reported.
  HandoverSetup bad = rig.Setup();
  bad.privateFolder = rig.base / "missing";
  out = HandOverProject(bad, rig.in, rig.settings, true);
  EXPECT_FALSE(out.started);
  EXPECT_FALSE(out.message.empty());
}

// Vaultdesk opens every programmer it finds, and one program holds a programmer at a time: the
// one this program holds is let go just before Vaultdesk starts (hand-over and view button
// alike), lent to the Vaultdesk process started, and taken back when Vaultdesk could not be
// started.
TEST(OfflineHandover, TheProgrammerIsLetGoJustBeforeVaultdeskStarts) {
  Rig rig;
  struct Share : IProgrammerShare {
    const RecordingStarter* starter = nullptr;
    std::vector<std::string> events;
    void LetGo() override { events.push_back("let go, starts so far: " + std::to_string(starter->calls.size())); }
    void LentTo(std::int64_t process) override { events.push_back("lent to " + std::to_string(process)); }
    void TakeBack() override { events.push_back("take back"); }
  } share;
  share.starter = &rig.starter;
  HandoverSetup setup = rig.Setup();
  setup.programmer = &share;
  // No Vaultdesk to start: the programmer stays where it is.
  EXPECT_FALSE(HandOverProject(setup, rig.in, rig.settings, true).started);
  EXPECT_TRUE(share.events.empty());
  rig.InstallVaultdesk();
  EXPECT_TRUE(HandOverProject(setup, rig.in, rig.settings, true).started);
  EXPECT_TRUE(ViewProjects(setup, true).empty());
  rig.starter.result = false;
  EXPECT_FALSE(HandOverProject(setup, rig.in, rig.settings, true).started);
  EXPECT_EQ(share.events,
            (std::vector<std::string>{"let go, starts so far: 0", "lent to 4701", "let go, starts so far: 1",
                                      "lent to 4702", "let go, starts so far: 2", "take back"}));
}

// Vaultdesk as a process of its own that waits until it is killed; with listenOn, the next one
// listens on that socket meanwhile, as a running copy does.
struct WaitingStarter : IProgramStarter {
  std::vector<pid_t> children;
  fs::path listenOn;
  bool Start(const fs::path&, const std::vector<std::string>&, std::int64_t* process) override {
    const fs::path socket = std::exchange(listenOn, {});
    const pid_t child = ::fork();
    if (child == 0) {
      handover::CloseListener listener;
      if (!socket.empty() && !listener.Listen(socket)) ::_exit(1);
      for (;;) ::pause();
    }
    children.push_back(child);
    *process = child;
    return true;
  }
  void Kill(std::size_t i) {
    ::kill(children[i], SIGKILL);
    ::waitpid(children[i], nullptr, 0);
  }
  ~WaitingStarter() {
    for (pid_t c : children)
      if (::kill(c, SIGKILL) == 0) ::waitpid(c, nullptr, 0);
  }
};

// Hand-overs to Vaultdesks that are processes of their own (WaitingStarter), watched.
struct WatchRig : Rig {
  WaitingStarter starter;
  HandoverSetup setup;
  fs::path socket;
  HandoverWatch watch;
  WatchRig() : setup(Setup()), socket(handover::SocketPath(privateFolder)) {
    InstallVaultdesk();
    setup.starter = &starter;
  }
};

// A Vaultdesk that ends before it has taken its project (killed) leaves it on no medium: once it
// has ended the watch names the project and removes its file; one that took its file is not named,
// nor is one while a Vaultdesk listens (the project may have gone to it). Files held by a running
// program are no leftovers; one an earlier run left is removed at the next start, and its project
// named.
TEST(OfflineHandover, AProjectAVaultdeskLeftUntakenIsSaidAndItsFileRemoved) {
  WatchRig rig;
  rig.settings.ProjectName = "Killed";
  HandoverOutcome killed = HandOverProject(rig.setup, rig.in, rig.settings, false);
  rig.settings.ProjectName = "Taken";
  HandoverOutcome taken = HandOverProject(rig.setup, rig.in, rig.settings, false);
  ASSERT_TRUE(killed.started && taken.started);
  rig.watch.Add(killed, "Killed");
  rig.watch.Add(taken, "Taken");
  EXPECT_TRUE(RemoveLeftHandovers(rig.privateFolder).empty());
  EXPECT_TRUE(rig.watch.Poll(rig.socket).empty());
  EXPECT_EQ(rig.Files().size(), 2u);

  fs::remove(taken.file);
  rig.starter.Kill(0);
  rig.starter.Kill(1);
  {
    handover::testing::FakeVaultdesk other(rig.socket, [](const std::string&) {});
    EXPECT_TRUE(rig.watch.Poll(rig.socket).empty());
  }
  EXPECT_EQ(rig.watch.Poll(rig.socket), std::vector<std::string>{"Killed"});
  EXPECT_FALSE(rig.watch.Watching());
  EXPECT_TRUE(rig.Files().empty());

  rig.settings.ProjectName = "Left";
  {
    HandoverOutcome left = HandOverProject(rig.setup, rig.in, rig.settings, false);
    ASSERT_TRUE(left.started);
    rig.starter.Kill(2);
  }  // the program that made it has ended too
  EXPECT_EQ(RemoveLeftHandovers(rig.privateFolder), std::vector<std::string>{"Left"});
  EXPECT_TRUE(rig.Files().empty());

  // One a Vaultdesk had begun to store before both programs ended may be on the medium.
  rig.settings.ProjectName = "Begun";
  {
    HandoverOutcome begun = HandOverProject(rig.setup, rig.in, rig.settings, false);
    ASSERT_TRUE(begun.started);
    handover::MarkStoreBegun(begun.file);
    rig.starter.Kill(3);
  }
  std::vector<std::string> maybe;
  EXPECT_TRUE(RemoveLeftHandovers(rig.privateFolder, &maybe).empty());
  EXPECT_EQ(maybe, std::vector<std::string>{"Begun"});
  EXPECT_TRUE(rig.Files().empty());
}

TEST(OfflineHandover, FileTimeText) {
  Rig rig;
  const fs::path file = rig.base / "stamp.bin";
  std::ofstream(file) << "x";
  const timespec times[2] = {{1680674828, 0}, {1680674828, 0}};  // 2023-04-05 06:07:08 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(GetFileTimeText(file, 1), "20230405060708");
  EXPECT_EQ(UtcTimeText(0), "19700101000000");
  const std::string missing = GetFileTimeText(rig.base / "none", 0);
  EXPECT_EQ(missing.size(), 14u);
  EXPECT_EQ(missing.substr(8), "000000");
}

// A second Make Offline Project while the first Vaultdesk is still starting: the second Vaultdesk
// forwards its project to the first (the running copy) and ends. Its project is not said lost, and
// its file stays for that copy to read, as long as any copy runs; the running copy's own project is
// said once it has ended. A Vaultdesk killed once it had begun to store its project (its file
// marked so) gets neither verdict: the project may be on the medium.
TEST(OfflineHandover, AProjectIsSaidLostOnlyWhenNobodyWillTakeIt) {
  WatchRig rig;
  std::vector<HandoverOutcome> outs;
  for (const char* name : {"st1", "st2", "st3"}) {
    if (outs.empty()) rig.starter.listenOn = rig.socket;
    rig.settings.ProjectName = name;
    outs.push_back(HandOverProject(rig.setup, rig.in, rig.settings, false));
    ASSERT_TRUE(outs.back().started);
    rig.watch.Add(outs.back(), name);
  }
  auto images = [&] {
    std::size_t n = 0;
    for (const fs::path& f : rig.Files()) n += f.extension() == ".qv4";
    return n;
  };
  auto listening = [&] { return handover::ListeningVaultdesk(rig.socket) == rig.starter.children[0]; };
  for (int look = 0; look < 1000 && !listening(); ++look) ::usleep(10000);
  ASSERT_TRUE(listening());
  rig.starter.Kill(1);  // forwarded to the first copy
  std::vector<std::string> maybe;
  EXPECT_TRUE(rig.watch.Poll(rig.socket, &maybe).empty());
  EXPECT_TRUE(maybe.empty());
  EXPECT_EQ(images(), 3u) << "a file the running copy is about to read stays";

  // st3's Vaultdesk is killed in the middle of its store; then the running copy ends too. Being the
  // running copy, it forwarded nothing: its own project is said at once, while another copy
  // listens; those that may have gone to that copy wait for it.
  handover::MarkStoreBegun(outs[2].file);
  rig.starter.Kill(2);
  EXPECT_TRUE(rig.watch.Poll(rig.socket, &maybe).empty());
  rig.starter.Kill(0);
  {
    handover::testing::FakeVaultdesk other(rig.socket, [](const std::string&) {});
    ASSERT_TRUE(other.Listening());
    EXPECT_EQ(rig.watch.Poll(rig.socket, &maybe), std::vector<std::string>{"st1"});
    EXPECT_TRUE(maybe.empty());
  }
  EXPECT_EQ(rig.watch.Poll(rig.socket, &maybe), std::vector<std::string>{"st2"});
  EXPECT_EQ(maybe, std::vector<std::string>{"st3"});
  EXPECT_FALSE(rig.watch.Watching());
  EXPECT_EQ(images(), 0u);
}

// Two programmers attached and the one in use pulled out: Vaultdesk, which stores on every
// programmer it finds, would store on the other one. The hand-over is refused, as every device
// command is, and the programmer is not let go.
TEST(OfflineHandover, TheProgrammerInUseGoneRefusesTheHandover) {
  Rig rig;
  rig.InstallVaultdesk();
  struct Gone : IProgrammerShare {
    int letGo = 0;
    void LetGo() override { ++letGo; }
    void LentTo(std::int64_t) override {}
    void TakeBack() override {}
    bool InUseGone() override { return true; }
  } gone;
  HandoverSetup setup = rig.Setup();
  setup.programmer = &gone;
  const HandoverOutcome out = HandOverProject(setup, rig.in, rig.settings, false);
  EXPECT_FALSE(out.started);
  EXPECT_EQ(out.message, Txt(T_ProgrammerGone));
  EXPECT_TRUE(rig.starter.calls.empty());
  EXPECT_EQ(gone.letGo, 0);
  EXPECT_TRUE(rig.Files().empty());
}

}  // namespace
}  // namespace fb
