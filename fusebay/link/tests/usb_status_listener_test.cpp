// The status listener on a scripted status pipe: what each status does to the link's flags and
// the kept packet, restarts, and stops that never wait out a poll interval or kill the thread.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>

#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/tests/test_pacers.h"
#include "platform/linkvane/testing/null_linkvane.h"

namespace fb {
namespace {

// Pipe 0 of a programmer that answers from a script (nullopt: a failed read); reads may be held
// at a gate as a USB read is held until its time-out.
class StatusPipe : public linkvane::testing::NullLinkvane {
 public:
  int WriteDataToUsb(int, int, const std::uint8_t*, int, int, int, int, int) override { return linkvane::kFailed; }
  int Vendor_Request(int, int, int, int, int, int, std::uint8_t*, int) override { return 0; }
  std::string DeviceKey(int) override { return "pipe"; }

  int ReadDataFromUsb(int device, int pipe, std::uint8_t* buffer, int length, int timeoutMs) override {
    std::unique_lock lock(mutex_);
    reads_.push_back({device, pipe, timeoutMs});
    if (holdReads_) {
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holdReads_; });
    }
    if (script_.empty() || !script_.front()) {
      if (!script_.empty()) script_.pop_front();
      return linkvane::kTimeout;
    }
    tgStatusPacket p = *script_.front();
    script_.pop_front();
    std::copy_n(p.begin(), std::min(length, 64), buffer);
    return std::min(length, 64);
  }

  void Add(std::optional<std::uint8_t> status, std::uint8_t kind = 0x68) {
    std::lock_guard lock(mutex_);
    if (!status) {
      script_.push_back(std::nullopt);
      return;
    }
    tgStatusPacket p{};
    p[0] = 7;
    p[1] = kind;
    p[2] = *status;
    script_.push_back(p);
  }
  void HoldReads() {
    std::lock_guard lock(mutex_);
    holdReads_ = true;
  }
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    holdReads_ = false;
    changed_.notify_all();
  }
  struct Read {
    int device, pipe, timeoutMs;
  };
  std::vector<Read> Reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::optional<tgStatusPacket>> script_;
  std::vector<Read> reads_;
  bool holdReads_ = false, held_ = false;
};

class Listener : public ::testing::Test {
 protected:
  UsbListenerStateGroup& state() { return app.state.UsbListenerState; }

  testing::FakeApp app;
  StatusPipe pipe;
  CBasicComm comm{app.ctx, pipe};
  testing::SteppedPacer pacer;
};

TEST_F(Listener, AbortRaisesTwoFlagsAndAFinishEndsIt) {
  CUsbStatusListener listener(comm, state(), &pacer);
  comm.SetDeviceIndex(2);
  comm.SetDeviceFinished(true);  // left from before: cleared by the start
  pipe.Add(0xA2);
  pipe.Add(std::nullopt);
  pipe.Add(0x55, 0x78);
  pipe.Add(0xA0);
  listener.Start();
  EXPECT_FALSE(comm.DeviceFinished());

  pacer.Step();
  EXPECT_TRUE(comm.DeviceAborted());
  EXPECT_TRUE(comm.StopTransfer());
  EXPECT_EQ(state().StatusPacket()[2], 0xA2);
  pacer.Step();
  EXPECT_EQ(state().StatusPacket(), tgStatusPacket{}) << "a failed read keeps nothing";
  pacer.Step();
  EXPECT_EQ(state().StatusPacket()[1], 0x78) << "other statuses are kept and otherwise ignored";
  EXPECT_FALSE(comm.DeviceFinished());
  pacer.Step();
  EXPECT_TRUE(comm.DeviceFinished());
  EXPECT_TRUE(comm.DeviceAborted()) << "the link sees all three";
  EXPECT_EQ(state().StatusPacket()[2], 0xA0);

  // It ended by itself: no further poll, and a stop changes nothing.
  pacer.Step();
  EXPECT_EQ(pacer.Polls(), 4);
  listener.Stop();
  EXPECT_FALSE(state().ListenerFinished) << "only a stopped listener reports finished";
  EXPECT_FALSE(state().ListenerStopped);
  for (const auto& read : pipe.Reads()) {
    EXPECT_EQ(read.device, 2);
    EXPECT_EQ(read.pipe, 0);
    EXPECT_EQ(read.timeoutMs, CUsbStatusListener::kPollTimeoutMs);
  }
  EXPECT_EQ(CUsbStatusListener::kPollTimeoutMs, 0) << "a poll: never held up by an empty pipe";
}

TEST_F(Listener, StartEndsThePreviousListenerAndStartsClean) {
  CUsbStatusListener listener(comm, state(), &pacer);
  pipe.Add(0xA2);
  listener.Start();
  pacer.Step();
  ASSERT_TRUE(comm.DeviceAborted());

  listener.Start();
  EXPECT_EQ(pacer.Ends(), 1) << "the first listener was stopped and joined";
  EXPECT_FALSE(comm.DeviceAborted());
  EXPECT_FALSE(comm.DeviceFinished());
  EXPECT_TRUE(comm.StopTransfer()) << "only a bulk call clears it";
  EXPECT_EQ(state().StatusPacket(), tgStatusPacket{}) << "no packet of an earlier transfer";
  EXPECT_FALSE(state().ListenerStopped);

  pacer.Step();  // nothing on the pipe
  listener.Stop();
  EXPECT_EQ(pacer.Ends(), 2);
  EXPECT_TRUE(state().ListenerStopped);
  EXPECT_TRUE(state().ListenerFinished);
  listener.Stop();  // no listener: nothing
  EXPECT_EQ(pacer.Ends(), 2);
}

// The production pacing: a stop cuts the pause between polls short, however long it is.
TEST_F(Listener, StopCutsThePauseShort) {
  IntervalPacer hourly(std::chrono::hours(1));
  CUsbStatusListener listener(comm, state(), &hourly);
  listener.Start();
  listener.Stop();
  EXPECT_TRUE(pipe.Reads().empty());
  EXPECT_TRUE(state().ListenerStopped);

  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(hourly.WaitBeforePoll(stopped.get_token()));
}

// A pacer that lets the first poll go at once and then pauses for an hour.
class FirstPollAtOnce : public IListenerPacer {
 public:
  bool WaitBeforePoll(std::stop_token stop) override {
    if (!first_.exchange(true)) return true;
    return hourly_.WaitBeforePoll(stop);
  }

 private:
  std::atomic<bool> first_{false};
  IntervalPacer hourly_{std::chrono::hours(1)};
};

TEST_F(Listener, StopWaitsOnlyForThePollUnderWay) {
  FirstPollAtOnce pacer;
  CUsbStatusListener listener(comm, state(), &pacer);
  pipe.HoldReads();
  listener.Start();
  pipe.WaitUntilHeld();

  std::atomic<bool> returned{false};
  std::thread stopper([&] {
    listener.Stop();
    returned = true;
  });
  // The pending read ends as its short time-out would; the listener leaves without another
  // pause or poll, whichever came first, the stop request or the end of the read.
  pipe.Release();
  stopper.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(pipe.Reads().size(), 1u);
  EXPECT_TRUE(state().ListenerStopped);
  EXPECT_TRUE(state().ListenerFinished);
}

}  // namespace
}  // namespace fb
