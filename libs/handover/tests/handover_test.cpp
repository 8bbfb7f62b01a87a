#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#include "base/testing/scoped_process.h"
#include "libs/handover/testing/fake_vaultdesk.h"
#include "libs/handover/vaultdesk_handover.h"

namespace fb::handover {
namespace {

namespace fs = std::filesystem;

fs::path FreshBase(const std::string& name) {
  fs::path base = fs::temp_directory_path() / ("fb-handover-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  return base;
}

int Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Handover, ArgumentsWriteAndParse) {
  const auto args = HandoverArguments(Medium::Card, "/run/user/1/fusebay-1/offline-a /L b.qv4", "english");
  EXPECT_EQ(args, (std::vector<std::string>{"--medium", "CF", "--file", "/run/user/1/fusebay-1/offline-a /L b.qv4",
                                            "--lang", "english"}));
  auto parsed = ParseArguments(args);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->medium, Medium::Card);
  EXPECT_EQ(parsed->file, args[3]);
  EXPECT_EQ(parsed->language, "english");
  auto view = ParseArguments(ViewArguments("chinese"));
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->medium);
  EXPECT_EQ(view->language, "chinese");
  const std::vector<std::string> bad[] = {
      {"--medium", "USB", "--file", "x"}, {"--medium", "CF"}, {"--file", "x"}, {"--lang"}, {"/#CF/#x"}, {"--file", ""}};
  for (const auto& b : bad) EXPECT_FALSE(ParseArguments(b)) << b[0];
}

TEST(Handover, PrivateFolderIsTheUsersAlone) {
  const fs::path base = FreshBase("folder");
  auto folder = PrivateFolderIn(base);
  ASSERT_TRUE(folder);
  EXPECT_EQ(Mode(*folder), 0700);
  // A folder opened up for others to look into is closed again.
  ::chmod(folder->c_str(), 0755);
  ASSERT_TRUE(PrivateFolderIn(base));
  EXPECT_EQ(Mode(*folder), 0700);
  // One that others could write to may hold what they planted: refused.
  for (int mode : {0777, 0770, 01777}) {
    SCOPED_TRACE(mode);
    ::chmod(folder->c_str(), static_cast<mode_t>(mode));
    std::string error;
    EXPECT_FALSE(PrivateFolderIn(base, &error));
    EXPECT_NE(error.find(folder->string()), std::string::npos) << error;
  }
  ::chmod(folder->c_str(), 0700);
  // A link planted in its place is refused.
  fs::remove_all(*folder);
  fs::create_directory(base / "elsewhere");
  fs::create_directory_symlink(base / "elsewhere", *folder);
  std::string error;
  EXPECT_FALSE(PrivateFolderIn(base, &error));
  EXPECT_FALSE(error.empty());
  fs::remove_all(base);
}


// The folder lies where no other user can make it first: the runtime folder when it is absolute,
// else the user's state folder; never the shared temporary folder.
TEST(Handover, PrivateFolderIsNeverInTheSharedTemporaryFolder) {
  const fs::path base = FreshBase("choice");
  const std::string uid = "fusebay-" + std::to_string(::getuid());
  const std::string runtime = (base / "run").string(), state = (base / "state").string(),
                    home = (base / "home").string();
  const std::nullopt_t unset = std::nullopt;
  const struct Row {
    std::optional<std::string> runtime, state, home;
    fs::path expected;
  } rows[] = {
      {runtime, state, home, base / "run" / uid},
      {"run", state, home, base / "state" / "fusebay" / uid},  // a relative one is ignored
      {unset, unset, home, base / "home" / ".local" / "state" / "fusebay" / uid},
      {"", "state", home, base / "home" / ".local" / "state" / "fusebay" / uid},
  };
  fs::create_directories(runtime);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.expected);
    using fb::testing::ScopedEnv;
    ScopedEnv a("XDG_RUNTIME_DIR", r.runtime), b("XDG_STATE_HOME", r.state), c("HOME", r.home), d("TMPDIR", base.string());
    std::string error;
    auto folder = PrivateFolder(&error);
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(*folder, r.expected);
    EXPECT_EQ(Mode(*folder), 0700);
  }
  fs::remove_all(base);
}

// Another user who makes the folder first blocks nothing but the hand-over itself, and says so.
TEST(Handover, AFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  const fs::path base = FreshBase("taken");
  const fs::path folder = base / ("fusebay-" + std::to_string(::getuid()));
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
  std::string error;
  EXPECT_FALSE(PrivateFolderIn(base, &error));
  EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
  fs::remove_all(base);
}

TEST(Handover, FileIsNewPrivateAndReadOnlyWhenRegular) {
  const fs::path base = FreshBase("file");
  auto folder = PrivateFolderIn(base);
  ASSERT_TRUE(folder);
  HandoverFile a, b;
  ASSERT_TRUE(a.Create(*folder));
  ASSERT_TRUE(b.Create(*folder));
  EXPECT_NE(a.Path(), b.Path());
  EXPECT_EQ(a.Path().parent_path(), *folder);
  EXPECT_EQ(Mode(a.Path()), 0600);
  EXPECT_GT(a.LastWrite(), 0);
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 0, 255};
  ASSERT_TRUE(a.Write(bytes));
  a.Close();
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(ReadHandoverFile(a.Path(), back));
  EXPECT_EQ(back, bytes);
  // A link or a FIFO under a hand-over name is not read.
  const fs::path link = *folder / "link.qv4";
  fs::create_symlink(a.Path(), link);
  EXPECT_FALSE(ReadHandoverFile(link, back));
  EXPECT_TRUE(back.empty());
  const fs::path fifo = *folder / "fifo.qv4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadHandoverFile(fifo, back));
  b.Remove();
  EXPECT_FALSE(fs::exists(b.Path().empty() ? *folder / "none" : b.Path()));
  fs::remove_all(base);
}

TEST(Handover, RunningVaultdeskIsAskedToClose) {
  const fs::path base = FreshBase("socket");
  auto folder = PrivateFolderIn(base);
  ASSERT_TRUE(folder);
  const fs::path socket = SocketPath(*folder);
  EXPECT_NE(socket.filename().string().find(std::to_string(::getuid())), std::string::npos);
  EXPECT_EQ(CloseRunningVaultdesk(socket, 1000), CloseResult::NotRunning);
  std::mutex m;
  std::vector<std::string> events;
  auto note = [&](const std::string& e) {
    std::lock_guard lock(m);
    events.push_back(e);
  };
  {
    testing::FakeVaultdesk peer(socket, note);
    ASSERT_TRUE(peer.Listening());
    EXPECT_EQ(Mode(socket), 0600);
    EXPECT_EQ(CloseRunningVaultdesk(socket, 5000), CloseResult::Closed);
    EXPECT_TRUE(peer.Closed());
    EXPECT_FALSE(fs::exists(socket));
  }
  {
    // One that never answers: the wait ends at its bound.
    testing::FakeVaultdesk hung(socket, note, true);
    ASSERT_TRUE(hung.Listening());
    EXPECT_EQ(CloseRunningVaultdesk(socket, 30), CloseResult::StillRunning);
    // A second listener is refused while the first answers.
    CloseListener second;
    EXPECT_FALSE(second.Listen(socket));
  }
  {
    // One in the middle of a command answers busy and stays; asked once it is done, it answers
    // and keeps its socket until it has let go of what it holds, and only then is it closed.
    std::atomic<bool> busy{true};
    CloseListener running;
    running.KeepSocketUntilStop();
    running.SetBusyCheck([&] { return busy.load(); });
    ASSERT_TRUE(running.Listen(socket));
    std::jthread serve([&](std::stop_token stop) {
      while (!stop.stop_requested()) {
        const ListenerRequest r = running.TakeRequest(20);
        if (r.kind == ListenerRequest::Kind::Busy) busy = false;
        if (r.kind != ListenerRequest::Kind::Close) continue;
        note(ListeningVaultdesk(socket) != 0 ? "answered, still there" : "answered, gone");
        running.Stop();
        return;
      }
    });
    EXPECT_EQ(CloseRunningVaultdesk(socket, 5000), CloseResult::Closed);
  }
  // A socket left behind by a copy that ended counts as not running, and is replaced.
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  EXPECT_EQ(CloseRunningVaultdesk(socket, 100), CloseResult::NotRunning);
  CloseListener fresh;
  EXPECT_TRUE(fresh.Listen(socket));
  EXPECT_EQ(events, (std::vector<std::string>{"closed", "answered, still there"}));
  fresh.Stop();
  fs::remove_all(base);
}

// A Vaultdesk in the middle of a long command serves nothing meanwhile: the close request it
// gets to afterwards was given up on by Fusebay, which said the Vaultdesk did not close. Withdrawn,
// it is not obeyed; a request whose asker still waits is.
TEST(Handover, ACloseRequestGivenUpOnIsWithdrawn) {
  const fs::path base = FreshBase("withdrawn");
  auto folder = PrivateFolderIn(base);
  ASSERT_TRUE(folder);
  const fs::path socket = SocketPath(*folder);
  CloseListener running;
  running.KeepSocketUntilStop();
  ASSERT_TRUE(running.Listen(socket));
  EXPECT_EQ(CloseRunningVaultdesk(socket, 100), CloseResult::StillRunning);
  EXPECT_EQ(running.TakeRequest(0).kind, ListenerRequest::Kind::None);
  EXPECT_TRUE(fs::exists(socket));
  std::jthread serve([&] {
    for (int look = 0; look < 500; ++look)
      if (running.TakeRequest(20).kind == ListenerRequest::Kind::Close) return running.Stop();
  });
  EXPECT_EQ(CloseRunningVaultdesk(socket, 10000), CloseResult::Closed);
  serve.join();
  fs::remove_all(base);
}

TEST(Handover, SecondStartForwardsItsArguments) {
  const fs::path base = FreshBase("forward");
  auto folder = PrivateFolderIn(base);
  ASSERT_TRUE(folder);
  const fs::path socket = SocketPath(*folder);
  const std::vector<std::string> args{"--medium", "CF", "--file", "/home/u/Lab/a /L b\nc.qv4", "--lang", ""};
  EXPECT_EQ(ForwardToRunningVaultdesk(socket, args, 100), ForwardResult::NotRunning);
  CloseListener listener;
  ASSERT_TRUE(listener.Listen(socket));
  struct Case {
    std::vector<std::string> sent;
    ForwardResult result;
  } cases[] = {{args, ForwardResult::Forwarded},
               {{}, ForwardResult::Forwarded},
               {{std::string(kMaxForwardedBytes, 'x')}, ForwardResult::NoAnswer},
               {{std::string("a\0b", 3)}, ForwardResult::NoAnswer}};
  for (const Case& c : cases) {
    ListenerRequest got;
    // The start is taken before it is answered: the second copy goes on (and ends) only then.
    std::atomic<bool> taken{false};
    std::thread serve([&] {
      got = listener.TakeRequest(2000, {}, [&](const std::vector<std::string>& sent) { taken = sent == c.sent; });
    });
    const ForwardResult r = ForwardToRunningVaultdesk(socket, c.sent, 2000);
    EXPECT_EQ(taken.load(), r == ForwardResult::Forwarded);
    if (r == ForwardResult::NoAnswer) {
      // Nothing was sent: let the listener's wait end.
      EXPECT_EQ(CloseRunningVaultdesk(socket, 2000), CloseResult::Closed);
      serve.join();
      EXPECT_EQ(got.kind, ListenerRequest::Kind::Close);
      ASSERT_TRUE(listener.Listen(socket));
    } else {
      serve.join();
      EXPECT_EQ(got.kind, ListenerRequest::Kind::Show);
      EXPECT_EQ(got.args, c.sent);
    }
    EXPECT_EQ(r, c.result);
  }
  // A close request still ends the copy that serves only closing.
  std::thread closer([&] { EXPECT_EQ(CloseRunningVaultdesk(socket, 2000), CloseResult::Closed); });
  EXPECT_TRUE(listener.TakeCloseRequest(2000));
  closer.join();
  fs::remove_all(base);
}

}  // namespace
}  // namespace fb::handover
