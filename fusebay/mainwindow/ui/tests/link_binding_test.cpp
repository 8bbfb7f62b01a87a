// What the window binds for the device link, on the simulated programmer: the chip erase on the
// erase worker, its own status listener for the bulk transfers, and the error reporter's status
// light and over-current line.

#include <mutex>
#include <thread>

#include "base/messages.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "sim/chip/chip_engine.h"

namespace fb {
namespace {

using testing::MainWindowRig;

// The programmer's chip engine, noting the thread each frame arrives on.
class ThreadNotingEngine : public sim::IChipEngine {
 public:
  void HandleCommand(sim::Exchange& ex) override { inner_.HandleCommand(ex); }
  sim::FrameReply HandleFrame(sim::Exchange& ex, std::span<const std::uint8_t> frame) override {
    {
      std::lock_guard lock(mutex_);
      threads_.emplace_back(frame[1], std::this_thread::get_id());
    }
    return inner_.HandleFrame(ex, frame);
  }
  std::vector<std::thread::id> ThreadsOf(std::uint8_t opcode) {
    std::lock_guard lock(mutex_);
    std::vector<std::thread::id> out;
    for (const auto& [op, id] : threads_)
      if (op == opcode) out.push_back(id);
    return out;
  }

 private:
  sim::ChipEngine inner_;
  std::mutex mutex_;
  std::vector<std::pair<std::uint8_t, std::thread::id>> threads_;
};

// The window's chip made current on the programmer: algorithm, blank chip in the socket, power.
void Prepare(MainWindowRig& rig, TfrmMain& w, const std::string& maker, const std::string& chip) {
  ASSERT_EQ(w.SelectChip(maker, chip), 1);
  CBasicComm& comm = *w.pBasicComm();
  comm.LoadChipParameters();
  ASSERT_EQ(comm.EnsureAlgorithm(), ec::Ok);
  const auto code = rig.unit().State().algorithmCode;
  sim::Descriptor d;
  ASSERT_TRUE(sim::ParseDescriptor(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()), d));
  rig.unit().UpdateState([&](sim::UnitState& s) { s.socket = sim::BlankChipFor(d); });
  ASSERT_EQ(comm.PowerOn(true, nullptr, 0), ec::Ok);
}

TEST(LinkBinding, TheChipEraseRunsOnTheEraseWorkerThroughTheLink) {
  MainWindowRig rig;
  auto engine = std::make_shared<ThreadNotingEngine>();
  rig.sim->GetUnit(0).SetChipEngine(engine);
  TfrmMain& w = rig.Start();
  Prepare(rig, w, "ATMEL", "AT24C02");
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Set(7, 0x12); });

  EXPECT_TRUE(w.Links().EraseOnWorker(false));
  const std::uint8_t erase = static_cast<std::uint8_t>(w.pBasicInfo()->Opcode[kOpErase]);
  auto threads = engine->ThreadsOf(erase);
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(threads[0], std::this_thread::get_id()) << "sent by the worker";
  EXPECT_EQ(rig.unit().State().socket.zones[0].memory.Get(7), 0xFF);
  EXPECT_TRUE(w.State().EraseThreadState.EraseOk);
}

TEST(LinkBinding, TheWindowsOwnListenerRunsForEachBulkTransfer) {
  MainWindowRig rig;
  sim::InstallChipEngine(rig.sim->GetUnit(0));
  TfrmMain& w = rig.Start();
  Prepare(rig, w, "WINBOND", "W25Q64JV");
  CBasicComm& comm = *w.pBasicComm();
  comm.SetZoneRange0(MakeZoneRange(*w.pBasicInfo(), 0, 0, 0x1000));
  UsbListenerStateGroup& listener = w.State().UsbListenerState;
  listener.ListenerStopped = false;
  std::vector<std::uint8_t> data(0x1000, 0x3C);
  ASSERT_EQ(comm.BulkProgram(0, 0, 0x1000, data.data(), nullptr, 0), ec::Ok);
  // A listener thread ran and was stopped by the transfer before it returned.
  EXPECT_TRUE(listener.ListenerStopped);
  std::vector<std::uint8_t> back(0x1000);
  listener.ListenerStopped = false;
  ASSERT_EQ(comm.BulkReadRange(0, 0, 0x1000, back.data(), nullptr, 0), ec::Ok);
  EXPECT_TRUE(listener.ListenerStopped);
  EXPECT_EQ(back, data);
  rig.Stop();  // stopped for good before the link goes
}

TEST(LinkBinding, ErrorReporterMarksTheProgrammerFailedAndNamesTheTrippedSupplies) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_TRUE(w.State().ModelFlags.CanOvercurrent);
  rig.unit().UpdateState([](sim::UnitState& s) { s.overcurrent = 3; });
  testing::RecordingStatusLine bar;
  bar.AddString("running", clDefault);
  ShowErrorCode(w.Context(), *w.pBasicComm(), bar, ec::Program);
  EXPECT_EQ(rig.unit().State().led, 2) << "the failed light";
  ASSERT_EQ(bar.lines.size(), 2u);
  EXPECT_EQ(bar.lines[0].text, Msg(S_HintBar_Ero) + "| " + Msg(S_elProgram));
  EXPECT_EQ(bar.lines[0].colour, clRed);
  const MsgId over = w.State().ModelFlags.OvercurrentTextAlt ? S_elOvercurrent2 : S_elOvercurrent1;
  EXPECT_EQ(bar.lines[1].text, Msg(S_HintBar_Ero) + "| " + Msg(over) + "(1+2).");
  EXPECT_TRUE(bar.flashing);

  // Nothing tripped: no over-current line. A lost link: the red link light and no query.
  rig.unit().UpdateState([](sim::UnitState& s) {
    s.overcurrent = 0;
    s.led = 0;
  });
  testing::RecordingStatusLine quiet;
  ShowErrorCode(w.Context(), *w.pBasicComm(), quiet, ec::Erase);
  EXPECT_EQ(quiet.lines.size(), 1u);
  EXPECT_EQ(rig.unit().State().led, 2);
  w.SetLinkStatus(true);
  rig.unit().Unplug();
  ShowErrorCode(w.Context(), *w.pBasicComm(), quiet, ec::Communication);
  EXPECT_EQ(w.Links().LinkMark(), 'E');
}

}  // namespace
}  // namespace fb
