// The start-up of a whole Vaultdesk on simulated programmers: search, hand-over download, refusals.

#include "vaultdesk/ui/vaultdesk_app.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "base/testing/test_folder.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "platform/polyglotte/polyglotte.h"
#include "platform/linkvane/sim_linkvane.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/ui/file_list_ctrl.h"
#include "vaultdesk/ui/instance_socket.h"
#include "vaultdesk/ui/main_frame.h"
#include "vaultdesk/ui/vaultdesk_view.h"

namespace fb::vault {
namespace {

struct AppRig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  testing::RecordingFeedback feedback;
  std::filesystem::path root = fb::testing::FreshTestFolder("app");
  std::filesystem::path priv = root / "private";
  IVaultFeedback* feedbackInstead = nullptr;
  std::filesystem::path windowFile;  // where the window's size is kept; empty: not kept

  explicit AppRig(int units) {
    std::vector<sim::UnitConfig> configs;
    for (int i = 0; i < units; ++i) {
      sim::UnitConfig c = sim::UnitConfig::Named("Briskcut 3300U");
      c.unitText = "U-" + std::to_string(i);
      c.cfSectors = 8000;
      configs.push_back(c);
    }
    sim = std::make_shared<sim::Simulator>(clock, std::move(configs));
    if (units == 0) sim->GetUnit(0).Unplug();
    std::filesystem::create_directories(priv);
  }
  std::filesystem::path HandOver(const std::string& name) {
    handover::HandoverFile file;
    EXPECT_TRUE(file.Create(priv));
    EXPECT_TRUE(file.Write(testing::SampleImage(name, 700)));
    file.Close();
    return file.Path();
  }
  std::unique_ptr<VaultdeskApp> Make(const std::filesystem::path& file, handover::Medium m) {
    VaultdeskSetup s;
    s.language = "english";
    s.programFolder = root;
    s.links = wirebus::SimLinkFactory(sim);
    s.clock = &clock;
    s.handoverMedium = m;
    s.handoverFile = file;
    s.privateFolder = priv;
    s.feedback = feedbackInstead ? feedbackInstead : &feedback;
    s.windowSizeFile = windowFile;
    return std::make_unique<VaultdeskApp>(std::move(s));
  }
};

// The panel says in whole that Fusebay has the programmer, in either language: a line too long
// for the panel goes on below instead of running out of it.
TEST(VaultdeskAppTest, ThePanelSaysWhoHasTheProgrammerInWhole) {
  AppRig rig(1);
  const char* src = std::getenv("FB_SOURCE_DIR");
  std::filesystem::copy_file(std::filesystem::path(src ? src : ".") / "vaultdesk" / "data" / "Vaultdesk.xml",
                             rig.root / "Vaultdesk.xml");
  linkvane::SimLinkvane fusebay(rig.sim, {});
  fusebay.SetHolderName("fusebay");
  ASSERT_EQ(fusebay.OpenDevice(0), 1);
  auto app = rig.Make({}, handover::Medium::Flash);
  app->Start();
  QWidget* panel = app->Frame().findChild<QWidget*>("infoPanel");
  ASSERT_NE(panel, nullptr);
  for (const auto& [command, language] : {std::pair{cmd::kChinese, "zh"}, std::pair{cmd::kEnglish, "en"}}) {
    SCOPED_TRACE(language);
    app->Frame().Command(command)->trigger();
    const std::vector<PanelLine> lines = app->View().PanelLines();
    ASSERT_GE(lines.size(), 2u);
    QString said;
    for (std::size_t i = 1; i < lines.size(); ++i) said += lines[i].text;
    EXPECT_EQ(said, QString::fromStdString(polyglotte::ResString(0, msg::kInUseByFusebay)));
    // Nothing is drawn in the panel's right margin, where a cut line would run out.
    const QImage image = panel->grab().toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = image.width() - 8; x < image.width(); ++x) inked += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(inked, 0);
    fb::testing::SaveFormShot(app->Frame(), std::string("vaultdesk-in-use-") + language);
  }
  (void)polyglotte::SetResourceMan(0, "");
  polyglotte::SetPairEnglish(false);
}

TEST(VaultdeskAppTest, HandedOverProjectReachesEveryProgrammer) {
  AppRig rig(2);
  auto file = rig.HandOver("FromFusebay");
  auto app = rig.Make(file, handover::Medium::Card);
  app->Start();
  EXPECT_EQ(app->Frame().windowTitle(), QString(handover::kVaultdeskWindowTitle));
  EXPECT_TRUE(app->DownloadArmed());
  EXPECT_TRUE(app->RunDownload());
  EXPECT_FALSE(app->DownloadArmed());
  EXPECT_FALSE(std::filesystem::exists(file));
  // The window shows the files at once.
  EXPECT_EQ(app->View().CurrentLevel(), FileLevel);
  EXPECT_EQ(app->View().Rows(), QStringList{"FromFusebay"});
  for (int i = 0; i < 2; ++i) {
    app->Core().Programmers().SetCurrent(i);
    std::vector<std::string> rows;
    ASSERT_TRUE(app->Core().ListMedia(rows));
    ASSERT_TRUE(app->Core().ReadDirectory(Medium::Cf));
    ASSERT_EQ(app->Core().Files().size(), 1u);
    EXPECT_EQ(app->Core().Files()[0].name, "FromFusebay");
  }
}

// Vaultdesk as the program puts it together, handed a project for two programmers whose FLASH
// holds no file system: one question; after No nothing more is asked and nothing is formatted.
TEST(VaultdeskAppTest, AHandOverAsksOnceWhetherToFormat) {
  AppRig rig(2);
  rig.feedback.answer = false;
  auto app = rig.Make(rig.HandOver("Declined"), handover::Medium::Flash);
  app->Start();
  EXPECT_TRUE(app->RunDownload());
  const std::string first = app->Core().ProgrammerName(0), second = app->Core().ProgrammerName(1);
  EXPECT_EQ(rig.feedback.questions,
            std::vector<std::string>{first + ": " + polyglotte::ResString(0, msg::kNoFileSystemFlash)});
  EXPECT_TRUE(rig.feedback.messages.empty());
  EXPECT_EQ(rig.feedback.texts,
            std::vector<std::string>{polyglotte::ResString(0, msg::kNotStoredNoFsFlash) + "\n" + first + "\n" + second});
  EXPECT_EQ(std::count(rig.feedback.statuses.begin(), rig.feedback.statuses.end(), msg::kImportFailed), 2);
  for (int i = 0; i < 2; ++i) {
    MediumIo io(*app->Core().Programmers().Entry(i), Medium::Flash, nullptr);
    FsHeader header;
    ASSERT_TRUE(io.ReadHeader(header));
    EXPECT_FALSE(header.HasBrisk()) << i << ": formatted after No";
  }
}

// Vaultdesk put together as the program puts it together: while a handed-over project waits for
// its download, the search shows no programmer rows; the download then shows the medium's projects,
// or, where it could not run, the programmers come back, two of one model each with its serial
// number.
TEST(VaultdeskAppTest, NoProgrammerRowsWhileAHandedOverDownloadIsPending) {
  AppRig rig(2);
  const QStringList programmers{"Briskcut 3300U - SN U-1", "Briskcut 3300U - SN U-0"};
  {
    auto app = rig.Make({}, handover::Medium::Flash);
    app->Start();
    EXPECT_EQ(app->View().Rows(), programmers) << "no hand-over, no download";
  }
  const auto outside = rig.root / "elsewhere.qv4";
  std::ofstream(outside) << "x";
  for (const bool handedOver : {true, false}) {
    SCOPED_TRACE(handedOver ? "a hand-over" : "a file outside the private folder");
    auto app = rig.Make(handedOver ? rig.HandOver("Waiting") : outside, handover::Medium::Flash);
    app->Start();
    ASSERT_TRUE(app->DownloadArmed());
    EXPECT_EQ(app->View().CurrentLevel(), ProgramLevel);
    EXPECT_TRUE(app->View().Rows().isEmpty());
    EXPECT_EQ(app->RunDownload(), handedOver);
    EXPECT_EQ(app->View().CurrentLevel(), handedOver ? FileLevel : ProgramLevel);
    EXPECT_EQ(app->View().Rows(), handedOver ? QStringList{"Waiting"} : programmers);
  }
  // A second start's hand-over, forwarded to a running copy that shows the programmers.
  auto app = rig.Make({}, handover::Medium::Flash);
  app->Start();
  app->TakeForwarded(handover::HandoverArguments(handover::Medium::Flash, rig.HandOver("Forwarded").string(), "english"));
  ASSERT_TRUE(app->DownloadArmed());
  EXPECT_TRUE(app->View().Rows().isEmpty());
  EXPECT_TRUE(app->RunDownload());
  EXPECT_EQ(app->View().Rows(), (QStringList{"Waiting", "Forwarded"}));
}

// A second start forwarded while this copy's own hand-over still waits for its download (the copy
// has only just started) is taken once that download is over, never dropped: the Fusebay that
// handed it over leaves its file for this copy to read.
TEST(VaultdeskAppTest, AStartForwardedWhileTheDownloadWaitsIsTakenAfterIt) {
  AppRig rig(1);
  auto app = rig.Make(rig.HandOver("First"), handover::Medium::Flash);
  app->Start();
  ASSERT_TRUE(app->DownloadArmed());
  const std::filesystem::path second = rig.HandOver("Second");
  app->TakeForwarded(handover::HandoverArguments(handover::Medium::Flash, second.string(), "english"));
  EXPECT_TRUE(app->RunDownload());
  for (int look = 0; look < 500 && !app->DownloadArmed(); ++look) QTest::qWait(10);
  ASSERT_TRUE(app->DownloadArmed()) << "the forwarded start was dropped";
  EXPECT_TRUE(app->RunDownload());
  EXPECT_EQ(app->View().Rows(), (QStringList{"First", "Second"}));
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(VaultdeskAppTest, NoProgrammerDeletesTheFileAndSaysSo) {
  AppRig rig(0);
  auto file = rig.HandOver("Lonely");
  auto app = rig.Make(file, handover::Medium::Flash);
  app->Start();
  EXPECT_FALSE(app->DownloadArmed());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(rig.feedback.messages.empty());
  EXPECT_EQ(rig.feedback.texts, std::vector<std::string>{rig.feedback.Text(msg::kNoDisk) + "\n" +
                                                         rig.feedback.Text(msg::kHandoverNotStored)});
}

// The file is the only copy of the handed-over project: it goes only after the project is stored,
// or after the person is told it was not, and why (no programmer, or Fusebay has it), in one box.
TEST(VaultdeskAppTest, TheHandedOverFileGoesOnlyOnceStoredOrRefusedAloud) {
  struct Watching : testing::RecordingFeedback {
    std::filesystem::path file;
    std::vector<bool> fileThere;  // at each store result and message
    void Status(int id) override {
      if (id == msg::kImportDone || id == msg::kImportFailed) fileThere.push_back(std::filesystem::exists(file));
      RecordingFeedback::Status(id);
    }
    void MessageText(const std::string& text) override {
      fileThere.push_back(std::filesystem::exists(file));
      RecordingFeedback::MessageText(text);
    }
  };
  enum class Case { Stored, HeldByFusebay, NoProgrammer };
  for (Case c : {Case::Stored, Case::HeldByFusebay, Case::NoProgrammer}) {
    SCOPED_TRACE(static_cast<int>(c));
    AppRig rig(c == Case::NoProgrammer ? 0 : 1);
    Watching watching;
    rig.feedbackInstead = &watching;
    watching.file = rig.HandOver("FromFusebay");
    linkvane::SimLinkvane fusebay(rig.sim, {});
    fusebay.SetHolderName("fusebay");
    if (c == Case::HeldByFusebay) {
      ASSERT_EQ(fusebay.OpenDevice(0), 1);
    }
    auto app = rig.Make(watching.file, handover::Medium::Flash);
    app->Start();
    if (c == Case::Stored) {
      EXPECT_TRUE(app->RunDownload());
      EXPECT_EQ(watching.statuses.back(), msg::kImportDone);
    } else {
      EXPECT_FALSE(app->DownloadArmed());
      const int why = c == Case::HeldByFusebay ? msg::kInUseByFusebay : msg::kNoDisk;
      EXPECT_EQ(watching.texts,
                std::vector<std::string>{watching.Text(why) + "\n" + watching.Text(msg::kHandoverNotStored)});
    }
    EXPECT_EQ(watching.fileThere, std::vector<bool>{true});
    EXPECT_FALSE(std::filesystem::exists(watching.file));
  }
}

// Vaultdesk on its own while Fusebay has the programmer: the status pane and the panel say so
// rather than showing an empty list alone.
TEST(VaultdeskAppTest, AProgrammerFusebayHoldsIsSaidToBeInUse) {
  AppRig rig(1);
  linkvane::SimLinkvane fusebay(rig.sim, {});
  fusebay.SetHolderName("fusebay");
  ASSERT_EQ(fusebay.OpenDevice(0), 1);
  auto app = rig.Make({}, handover::Medium::Flash);
  app->Start();
  EXPECT_EQ(app->Core().Programmers().Count(), 0);
  EXPECT_EQ(app->Core().BusyHolders(), std::vector<std::string>{"fusebay"});
  EXPECT_TRUE(rig.feedback.Said(msg::kInUseByFusebay));
  EXPECT_TRUE(rig.feedback.messages.empty());
  // Fusebay's view button: it lets go and starts a second copy, which hands its start over to
  // this one; the empty list is searched again.
  fusebay.Destroy();
  app->TakeForwarded(handover::ViewArguments("english"));
  EXPECT_EQ(app->Core().Programmers().Count(), 1);
  EXPECT_TRUE(app->Core().BusyHolders().empty());
}

// The status pane says Fusebay has the programmer while it does, in either language; F5 once
// Fusebay has let go lists the programmer, and the pane no longer says so.
TEST(VaultdeskAppTest, ARefreshThatFindsTheProgrammerFreeTakesBackTheInUseLine) {
  for (const char* language : {"chinese", "english"}) {
    SCOPED_TRACE(language);
    AppRig rig(1);
    linkvane::SimLinkvane fusebay(rig.sim, {});
    fusebay.SetHolderName("fusebay");
    ASSERT_EQ(fusebay.OpenDevice(0), 1);
    const char* home = std::getenv("FUSEBAY_HOME");
    ASSERT_NE(home, nullptr);
    VaultdeskSetup s;
    s.language = language;
    s.programFolder = home;  // the English texts
    s.links = wirebus::SimLinkFactory(rig.sim);
    s.clock = &rig.clock;
    VaultdeskApp app(std::move(s));  // the window's own status pane
    app.Start();
    auto f5 = [&app] {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
      QApplication::sendEvent(&app.View().List(), &press);
    };
    const QString inUse = QString::fromStdString(polyglotte::ResString(0, msg::kInUseByFusebay));
    EXPECT_EQ(app.Frame().StatusText(), inUse);
    f5();
    EXPECT_TRUE(app.View().Rows().isEmpty());
    EXPECT_EQ(app.Frame().StatusText(), inUse) << "still Fusebay's";

    fusebay.Destroy();
    f5();
    EXPECT_EQ(app.View().Rows(), QStringList{"Briskcut 3300U"});
    EXPECT_NE(app.Frame().StatusText(), inUse);
    fb::testing::SaveFormShot(app.Frame(), std::string("vaultdesk-refresh-freed-") + language);
  }
}

// At the size a first window opens at, the status pane shows every numbered text whole, in either
// language: a text too long for one row goes on in the next.
TEST(VaultdeskAppTest, TheStatusPaneShowsEveryTextWholeAtTheFirstSize) {
  const char* home = std::getenv("FUSEBAY_HOME");
  ASSERT_NE(home, nullptr);
  constexpr int kKeep = 61516;  // quantity-controlled or protected files keep their names
  for (const char* language : {"chinese", "english"}) {
    SCOPED_TRACE(language);
    AppRig rig(1);
    VaultdeskSetup s;
    s.language = language;
    s.programFolder = home;  // the English texts
    s.links = wirebus::SimLinkFactory(rig.sim);
    s.clock = &rig.clock;
    VaultdeskApp app(std::move(s));
    app.Start();
    CMainFrame& frame = app.Frame();
    auto* pane = frame.findChild<QLabel*>("statusPane0");
    ASSERT_NE(pane, nullptr);
    const int oneRow = frame.statusBar()->height();
    // The pane's rows reach the status bar's layout, then the window's.
    auto settle = [] {
      for (int round = 0; round < 3; ++round) QApplication::processEvents();
    };
    int shown = 0;
    for (int id = 61446; id < 61600; ++id) {
      const QString text = QString::fromStdString(polyglotte::ResString(0, id));
      if (text.isEmpty()) continue;
      ++shown;
      frame.ShowStatusOf(id);
      settle();
      const QRect room = pane->contentsRect();
      const QRect needed = pane->fontMetrics().boundingRect(room, Qt::TextWordWrap, pane->text());
      EXPECT_LE(needed.width(), room.width()) << id;
      EXPECT_LE(needed.height(), room.height()) << id << ": " << text.toStdString();
      // The pane lies whole inside the window.
      EXPECT_TRUE(frame.rect().contains(QRect(pane->mapTo(&frame, QPoint(0, 0)), pane->size()))) << id;
    }
    EXPECT_GT(shown, 90);
    // A short text again: the bar is one row high again.
    frame.ShowStatusOf(msg::kUpdateDone);
    settle();
    EXPECT_EQ(frame.statusBar()->height(), oneRow);
    frame.ShowStatusOf(kKeep);
    settle();
    fb::testing::SaveFormShot(frame, std::string("vaultdesk-status-") + language);
  }
  (void)polyglotte::SetResourceMan(0, "");
  polyglotte::SetPairEnglish(false);
}

TEST(VaultdeskAppTest, FilesOutsideThePrivateFolderAreRefusedAndKept) {
  AppRig rig(1);
  auto outside = rig.root / "elsewhere.qv4";
  {
    auto bytes = testing::SampleImage("Stray", 100);
    std::ofstream(outside, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
  }
  for (bool programmer : {true, false}) {
    if (!programmer) rig.sim->GetUnit(0).Unplug();
    auto app = rig.Make(outside, handover::Medium::Flash);
    app->Start();
    if (programmer) {
      EXPECT_FALSE(app->RunDownload());
    }
    EXPECT_TRUE(std::filesystem::exists(outside)) << programmer;
  }
  // The refusal, once; the second start had nobody to serve, and says so.
  ASSERT_EQ(rig.feedback.texts.size(), 2u);
  EXPECT_EQ(rig.feedback.texts[1], rig.feedback.Text(msg::kNoDisk) + "\n" + rig.feedback.Text(msg::kHandoverNotStored));
}

// The first window shows every pane whole: at each level the panel's lowest line (and below a
// project's lines a remark of two lines), and a list beside it. A larger size the last run left
// comes back; a smaller one, or none, gives the whole-pane size.
TEST(VaultdeskAppTest, FirstWindowShowsEveryPaneAndALargerKeptSize) {
  AppRig rig(1);
  rig.windowFile = rig.root / "config" / "Vaultdesk.ini";
  constexpr int kTextLine = 16;
  auto lowest = [](const CVaultdeskView& view) {
    int y = 0;
    for (const PanelLine& l : view.PanelLines()) y = std::max(y, l.y);
    return y;
  };
  {
    auto app = rig.Make(rig.HandOver("Shown"), handover::Medium::Flash);
    app->Start();
    ASSERT_TRUE(app->RunDownload());
    CVaultdeskView& view = app->View();
    const QWidget* panel = view.findChild<QWidget*>("infoPanel");
    ASSERT_TRUE(panel);
    EXPECT_GE(view.List().width(), 300);
    view.SelectRows({0});
    ASSERT_EQ(view.PanelLines().size(), 6u);
    EXPECT_LE(lowest(view) + 20 + 2 * kTextLine, panel->height()) << "a project's lines and its remark";
    view.ShowProgrammers();
    view.SelectRows({0});
    view.OnOpen();
    ASSERT_EQ(view.CurrentLevel(), MediumLevel);
    EXPECT_LE(lowest(view) + kTextLine, panel->height()) << "both media's blocks";
    EXPECT_FALSE(std::filesystem::exists(rig.windowFile));
    app->Frame().resize(760, 560);
  }
  // The size a start opens at, and the size that shows every pane.
  auto startSize = [&rig] {
    auto app = rig.Make({}, handover::Medium::Flash);
    app->Start();
    return std::pair{app->Frame().size(), app->Frame().sizeHint()};
  };
  EXPECT_EQ(startSize().first, QSize(760, 560));
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {{"[Window]\r\nWidth=300\r\nHeight=200\r\n", "smaller"},
               {"[Window]\r\nWidth=x\r\n", "unreadable"}};
  for (const Case& c : cases) {
    std::ofstream(rig.windowFile, std::ios::trunc) << c.file;
    const auto [size, whole] = startSize();
    EXPECT_EQ(size, whole) << c.why;
    EXPECT_GT(size.height(), 279) << c.why;
  }
}

TEST(VaultdeskAppTest, EndingEmptiesTheTempFolder) {
  AppRig rig(1);
  std::filesystem::create_directories(rig.root / "temp" / "sub");
  std::ofstream(rig.root / "temp" / "old.qv4") << "x";
  { auto app = rig.Make({}, handover::Medium::Flash); }
  EXPECT_FALSE(std::filesystem::exists(rig.root / "temp" / "old.qv4"));
  EXPECT_TRUE(std::filesystem::exists(rig.root / "temp" / "sub"));
}

TEST(VaultdeskAppTest, SecondStartForwardsItsHandOver) {
  AppRig rig(1);
  // Socket paths are short: the private folder goes below /tmp here.
  const std::filesystem::path base = "/tmp/fb-vd-" + std::to_string(::getpid());
  std::filesystem::create_directories(base);
  auto folder = handover::PrivateFolderIn(base);
  ASSERT_TRUE(folder);
  rig.priv = *folder;
  auto app = rig.Make({}, handover::Medium::Flash);
  app->Start();
  const auto socket = handover::SocketPath(*folder);
  InstanceSocket instance;
  ASSERT_TRUE(instance.Listen(socket));
  QObject::connect(&instance, &InstanceSocket::ShowRequested, app.get(), &VaultdeskApp::TakeForwarded);
  InstanceSocket second;
  EXPECT_FALSE(second.Listen(socket));

  QSignalSpy shown(&instance, &InstanceSocket::ShowRequested);
  auto forward = [&](const std::vector<std::string>& args) {
    // No wait for the answer: it comes once this loop runs.
    EXPECT_EQ(handover::ForwardToRunningVaultdesk(socket, args, 0), handover::ForwardResult::NoAnswer);
    const int before = static_cast<int>(shown.count());
    for (int i = 0; i < 1000 && shown.count() == before; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(shown.count(), before + 1);
  };
  forward(handover::ViewArguments("chinese"));
  EXPECT_FALSE(app->DownloadArmed());
  auto file = rig.HandOver("Second");
  forward(handover::HandoverArguments(handover::Medium::Flash, file.string(), "english"));
  EXPECT_TRUE(app->DownloadArmed());
  EXPECT_TRUE(app->RunDownload());
  EXPECT_FALSE(std::filesystem::exists(file));
  std::vector<std::string> rows;
  ASSERT_TRUE(app->Core().ListMedia(rows));
  ASSERT_TRUE(app->Core().ReadDirectory(Medium::Flash));
  ASSERT_EQ(app->Core().Files().size(), 1u);
  EXPECT_EQ(app->Core().Files()[0].name, "Second");
  std::filesystem::remove_all(base);
}

// Asks the socket's listener to close as Fusebay does, letting this thread's events run until the
// answer comes: the answer ("busy\n", "closing\n"), empty when none came.
std::string AskToClose(const std::filesystem::path& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, handover::kCloseRequest, std::strlen(handover::kCloseRequest), MSG_NOSIGNAL) > 0) {
    for (int i = 0; i < 1000 && reply.empty(); ++i) {
      QCoreApplication::processEvents();
      pollfd p{fd, POLLIN, 0};
      char text[16] = {};
      if (::poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = ::recv(fd, text, sizeof text, 0);
      if (n <= 0) break;
      reply.assign(text, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return reply;
}

// A close request while the start says why it cannot take its project, or while any box waits
// for the person, is answered busy: the window stays behind the box, and the Vaultdesk that shows
// it stays one that can be asked again. Once the box is gone the request is taken.
TEST(VaultdeskAppTest, ACloseRequestWhileABoxWaitsIsAnsweredBusy) {
  AppRig rig(1);
  const std::filesystem::path base = "/tmp/fb-vdc-" + std::to_string(::getpid());
  std::filesystem::create_directories(base);
  auto folder = handover::PrivateFolderIn(base);
  ASSERT_TRUE(folder);
  rig.priv = *folder;
  const auto socket = handover::SocketPath(*folder);
  linkvane::SimLinkvane fusebay(rig.sim, {});
  fusebay.SetHolderName("fusebay");
  ASSERT_EQ(fusebay.OpenDevice(0), 1);
  struct BoxFeedback : testing::RecordingFeedback {
    std::function<void()> during;
    void MessageText(const std::string& text) override {
      RecordingFeedback::MessageText(text);
      if (during) during();
    }
  } box;
  rig.feedbackInstead = &box;
  auto app = rig.Make(rig.HandOver("Refused"), handover::Medium::Flash);
  InstanceSocket instance;
  ASSERT_TRUE(instance.Listen(socket, [&app] { return app->Busy(); }));
  QSignalSpy closes(&instance, &InstanceSocket::CloseRequested);
  std::string duringStart;
  box.during = [&] { duringStart = AskToClose(socket); };
  app->Start();
  EXPECT_EQ(box.texts, std::vector<std::string>{box.Text(msg::kInUseByFusebay) + "\n" + box.Text(msg::kHandoverNotStored)});
  EXPECT_EQ(duringStart, handover::kBusyReply);
  box.during = nullptr;

  QDialog about(&app->Frame());
  std::string duringBox;
  QTimer::singleShot(0, &about, [&] {
    duringBox = AskToClose(socket);
    about.reject();
  });
  about.exec();
  EXPECT_EQ(duringBox, handover::kBusyReply);
  EXPECT_EQ(closes.count(), 0);
  EXPECT_EQ(AskToClose(socket), handover::kCloseReply);
  EXPECT_EQ(closes.count(), 1);
  std::filesystem::remove_all(base);
}

TEST(VaultdeskAppTest, DownloadAndForwardedStartWaitForARunningCommand) {
  AppRig rig(1);
  auto file = rig.HandOver("Patient");
  auto app = rig.Make(file, handover::Medium::Flash);
  app->Start();
  ASSERT_TRUE(app->DownloadArmed());
  bool ranInside = true;
  ASSERT_TRUE(app->View().RunExclusive([&] {
    ranInside = app->RunDownload();
    app->TakeForwarded(handover::ViewArguments("english"));
  }));
  EXPECT_FALSE(ranInside);
  EXPECT_TRUE(app->DownloadArmed());  // tried again on the next tick
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(app->RunDownload());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(app->View().Rows(), QStringList{"Patient"});
}

// The vaultdesk program as a process, offscreen, with a runtime folder of its own (below /tmp:
// socket paths are short); ended by the test if it does not end by itself.
struct VaultdeskProcess {
  const char* home = std::getenv("FUSEBAY_HOME");
  std::filesystem::path runtime = "/tmp/fb-vdp-" + std::to_string(::getpid());
  QProcess process;

  VaultdeskProcess() {
    std::filesystem::remove_all(runtime);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
  }
  ~VaultdeskProcess() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
    std::filesystem::remove_all(runtime);
  }
  // Runs it with args until it ends, at most a minute; true when it ended.
  bool Run(const QStringList& args) {
    process.start(QString::fromStdString((std::filesystem::path(home) / "vaultdesk").string()), args);
    return process.waitForFinished(60000);
  }
};

TEST(VaultdeskAppTest, HandOverReachesAVaultdeskProgramStartedAsTheRunScriptDoes) {
  VaultdeskProcess vaultdesk;
  ASSERT_NE(vaultdesk.home, nullptr);
  const std::filesystem::path root = fb::testing::FreshTestFolder("process");
  const std::filesystem::path state = root / "sim-state";
  auto priv = handover::PrivateFolderIn(vaultdesk.runtime);
  ASSERT_TRUE(priv);
  auto listed = [&](std::vector<std::string>& names) {
    VirtualClock clock;
    testing::RecordingFeedback feedback;  // formats a blank FLASH, as run.sh's seeding does
    VaultCore core(wirebus::SimLinkFactory(std::make_shared<sim::Simulator>(clock, state)), clock, feedback);
    ASSERT_TRUE(core.SearchProgrammers());
    std::vector<std::string> rows;
    ASSERT_TRUE(core.ListMedia(rows));
    ASSERT_TRUE(core.ReadDirectory(Medium::Flash));
    names.clear();
    for (const auto& f : core.Files()) names.push_back(f.name);
  };
  std::vector<std::string> names;
  listed(names);
  EXPECT_TRUE(names.empty());

  handover::HandoverFile file;
  ASSERT_TRUE(file.Create(*priv));
  ASSERT_TRUE(file.Write(testing::SampleImage("AcrossProcesses", 900)));
  file.Close();
  const std::filesystem::path picture = root / "vaultdesk-handover.png";
  ASSERT_TRUE(vaultdesk.Run({"--medium", "FLASH", "--file", QString::fromStdString(file.Path().string()), "--lang",
                             "english", "--sim-state=" + QString::fromStdString(state.string()), "--screenshot",
                             QString::fromStdString(picture.string())}))
      << vaultdesk.process.readAllStandardError().toStdString();
  EXPECT_EQ(vaultdesk.process.exitCode(), 0) << vaultdesk.process.readAllStandardError().toStdString();
  EXPECT_FALSE(std::filesystem::exists(file.Path()));
  EXPECT_TRUE(std::filesystem::exists(picture));
  listed(names);
  EXPECT_EQ(names, std::vector<std::string>{"AcrossProcesses"});
}

// A screenshot run, as run.sh makes one without a display, on a fresh programmer whose media have
// no file system yet: the question to format one is printed and answered No, the picture is
// written, and the medium still has no file system.
TEST(VaultdeskAppTest, AScreenshotRunOnBlankMediaAsksNobodyAndFormatsNothing) {
  VaultdeskProcess vaultdesk;
  ASSERT_NE(vaultdesk.home, nullptr);
  const std::filesystem::path root = fb::testing::FreshTestFolder("unformatted");
  const std::filesystem::path state = root / "sim-state";
  const std::filesystem::path picture = root / "vaultdesk-blank.png";
  ASSERT_TRUE(vaultdesk.Run({"--lang", "english", "--sim-state=" + QString::fromStdString(state.string()),
                             "--screenshot", QString::fromStdString(picture.string())}))
      << "waits for an answer";
  const std::string out = vaultdesk.process.readAllStandardOutput().toStdString();
  EXPECT_EQ(vaultdesk.process.exitCode(), 0) << vaultdesk.process.readAllStandardError().toStdString();
  EXPECT_TRUE(std::filesystem::exists(picture));
  ASSERT_TRUE(UseVaultdeskLanguage(false, vaultdesk.home));
  const std::string question = polyglotte::ResString(0, msg::kNoFileSystemFlash);
  const std::string cardQuestion = polyglotte::ResString(0, msg::kNoFileSystemCf);
  (void)UseVaultdeskLanguage(true, vaultdesk.home);
  // One question per medium: the FLASH is asked about when it is listed, and not again when the
  // picture's run opens it.
  auto times = [&out](const std::string& q) {
    int n = 0;
    for (std::size_t at = out.find("prompt: " + q + "\n"); at != std::string::npos; at = out.find("prompt: " + q + "\n", at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(times(question), 1) << out;
  EXPECT_LE(times(cardQuestion), 1) << out;

  VirtualClock clock;
  testing::RecordingFeedback feedback;
  feedback.answer = false;
  VaultCore core(wirebus::SimLinkFactory(std::make_shared<sim::Simulator>(clock, state)), clock, feedback);
  ASSERT_TRUE(core.SearchProgrammers());
  std::vector<std::string> rows;
  ASSERT_TRUE(core.ListMedia(rows));
  EXPECT_FALSE(feedback.questions.empty()) << "formatted after all";
}

}  // namespace
}  // namespace fb::vault
