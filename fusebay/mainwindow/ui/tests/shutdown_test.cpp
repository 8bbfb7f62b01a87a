// Shut-down: the settings written, every worker ended before the link goes, in order.

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

#include "fusebay/common/usb_listener.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/projects/settings_files.h"

namespace fb {
namespace {

using testing::MainWindowRig;

// Steps from every thread, in the order they happen.
struct StepLog {
  std::mutex mutex;
  std::vector<std::string> steps;
  void Add(const std::string& s) {
    std::lock_guard lock(mutex);
    steps.push_back(s);
  }
};

class RecordingListener : public IUsbListener {
 public:
  explicit RecordingListener(StepLog& log) : log_(log) {}
  void Start() override { log_.Add("listener started"); }
  void Stop() override { log_.Add("listener stopped"); }

 private:
  StepLog& log_;
};

TEST(Shutdown, CloseWritesTheSettingsAndJoinsEveryWorkerBeforeTheLinkGoes) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  StepLog log;
  RecordingListener listener(log);
  w.Links().SetUsbListener(&listener);
  w.SetShutdownObserver([&](const char* step) {
    log.Add(step);
    if (std::string(step) == "settings") {
      EXPECT_TRUE(std::filesystem::exists(rig.settings / kOptionFile));
      EXPECT_NE(w.pBasicComm(), nullptr);
    }
  });
  // An erase still running when the window closes; it ends once the window has begun to wait.
  std::atomic<bool> release{false};
  EraseOperations ops;
  ops.EraseChip = [&] {
    while (!release) std::this_thread::yield();
    log.Add("erase finished");
    return ec::Ok;
  };
  w.Links().SetEraseOperations(ops);
  w.State().EraseThreadState.EraseDone = false;
  w.StartEraseThread();
  QTimer::singleShot(0, [&] { release = true; });

  w.close();
  EXPECT_TRUE(w.Closed());
  EXPECT_EQ(log.steps, (std::vector<std::string>{"device menu", "settings", "listener stopped",
                                                  "erase finished", "workers", "chip record",
                                                  "link"}));
  EXPECT_TRUE(w.State().EraseThreadState.EraseDone);
  EXPECT_EQ(w.pBasicComm(), nullptr);
  EXPECT_EQ(w.pBasicInfo(), nullptr);
  // Closing again (the forms being deleted) changes nothing.
  w.close();
  EXPECT_EQ(log.steps.size(), 7u);

  // The file holds the sections in their order, the chip of the record.
  std::ifstream in(rig.settings / kOptionFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string file = text.str();
  std::size_t at = 0;
  for (const char* section : {"[Windows]", "[Chip]", "[OpenSave]", "[HCS301]", "[Setting]",
                              "[Update]", "[MonthUpdate]", "[Project]", "[NAND]"}) {
    std::size_t found = file.find(section, at);
    ASSERT_NE(found, std::string::npos) << section;
    at = found;
  }
  EXPECT_NE(file.find("ChipName=AT27C010\r\n"), std::string::npos);
  EXPECT_NE(file.find("Month=" + std::to_string(CurrentMonth()) + "\r\n"), std::string::npos);
}

TEST(Shutdown, NothingIsWrittenBeforeTheFirstShowing) {
  MainWindowRig rig;
  rig.Create();
  rig.Stop();
  EXPECT_FALSE(std::filesystem::exists(rig.settings / kOptionFile));
}

TEST(Shutdown, ExitCommandClosesTheWindow) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_TRUE(w.MenuItem("menuExit")->isEnabled());
  w.MenuItem("menuExit")->trigger();
  testing::Pump();
  EXPECT_TRUE(w.Closed());
  EXPECT_TRUE(std::filesystem::exists(rig.settings / kOptionFile));
}

}  // namespace
}  // namespace fb
