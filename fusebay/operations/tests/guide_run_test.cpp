// The batch wizard's loop on the simulated programmer and virtual time: the socket gets a chip or
// loses it between turns, the engine that programs a chip is scripted.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "base/messages.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/tests/chip_rig.h"
#include "fusebay/link/tests/link_rig.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/guide_worker.h"

namespace fb {
namespace {

using testing::ChipRig;

class ScriptedEngine : public IGuideEngine {
 public:
  void SetSettings(const ProgramSettings& s) override { settings = s; }
  ErrorCode BatchRefusal() override { return refusal; }
  ErrorCode RunChip(std::uint64_t chipNumber, std::string& detail) override {
    numbers.push_back(chipNumber);
    detail = "EF 12";
    if (during) during();
    if (results.empty()) return ec::Ok;
    const ErrorCode r = results.front();
    results.pop_front();
    return r;
  }
  ProgramSettings settings;
  ErrorCode refusal = ec::Ok;
  std::deque<ErrorCode> results;
  std::vector<std::uint64_t> numbers;
  std::function<void()> during;
};

class RecordingView : public IGuideView {
 public:
  IOperationLog& Log() override { return log; }
  IProgress& Progress() override { return progress; }
  void SetProgrammedText(const std::string& t) override { programmed = t; }
  void SetFailedText(const std::string& t) override { failed = t; }
  void SetProgressText(const std::string& t) override { progressText = t; }
  void BatchEnded() override { ++ended; }
  void ShowPins(const std::array<int, 48>& s) override {
    pins = s;
    ++pinsShown;
  }
  void StartAlarm(int ms) override { alarms.push_back(ms); }
  void StopAlarm() override { ++alarmStops; }
  bool SoundOn() const override { return false; }

  bool Logged(const std::string& text) const {
    return std::any_of(log.lines.begin(), log.lines.end(), [&](const auto& l) { return l.text == text; });
  }
  int Count(const std::string& text) const {
    return static_cast<int>(
        std::count_if(log.lines.begin(), log.lines.end(), [&](const auto& l) { return l.text == text; }));
  }

  testing::RecordingLog log;
  testing::RecordingProgress progress;
  std::string programmed, failed, progressText;
  int ended = 0, pinsShown = 0, alarmStops = 0;
  std::vector<int> alarms;
  std::array<int, 48> pins{};
};

std::string Prompt(MsgId id) { return Msg(id); }

// One programmer (or more), a 32-pin chip record, the loop on it.
class Guide : public ::testing::Test {
 protected:
  explicit Guide(std::size_t programmers = 1) : rig(std::vector<sim::UnitConfig>(programmers)) {}
  void SetUp() override {
    rig.Open();
    rig.LoadChip("AT27C010", "ATMEL");
    Remove();
  }
  void Seat(std::vector<int> lifted = {}) {
    rig.unit().UpdateState([&](sim::UnitState& s) {
      s.pins = sim::SocketPins{};
      s.pins.chipPins = 32;
      s.pins.lifted = lifted;
    });
  }
  void Remove() {
    rig.unit().UpdateState([](sim::UnitState& s) { s.pins = sim::SocketPins{}; });
  }
  void Start(GuideSettings settings = {}) {
    machine.ApplySettings(settings);
    machine.StartBatch({});
  }
  void Turns(int n) {
    for (int i = 0; i < n; ++i) machine.Step();
  }
  // Turns until the machine is in state (at most limit turns); false when it never got there.
  bool TurnsUntil(std::int8_t state, int limit = 40) {
    for (int i = 0; i < limit; ++i) {
      if (machine.State() == state) return true;
      machine.Step();
    }
    return machine.State() == state;
  }
  // A chip seated and programmed, then taken out once the loop asks for it.
  void OneChip() {
    Seat();
    ASSERT_TRUE(TurnsUntil(kGuideDone));
    machine.Step();
    ASSERT_TRUE(machine.WaitingForRemoval);
    Remove();
    Turns(8);
    ASSERT_FALSE(machine.WaitingForRemoval);
  }
  testing::FakeLinkHost& host() { return rig.app.host; }

  ChipRig rig;
  ScriptedEngine engine;
  RecordingView view;
  CGuideRun machine{{rig.app.ctx, rig.comm, engine, view}};
};

TEST_F(Guide, AChipIsProgrammedOnceAndAgainOnlyAfterItWasTakenOut) {
  Start();
  Turns(6);
  EXPECT_TRUE(engine.numbers.empty());
  EXPECT_EQ(view.Count(Prompt(S_InsertANewChip)), 1);  // once, however long the socket stays empty
  Seat();
  ASSERT_TRUE(TurnsUntil(kGuideProgram));
  machine.Step();
  EXPECT_EQ(engine.numbers, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(machine.State(), kGuideDone);
  // Left in the socket, it is not programmed again.
  Turns(30);
  ASSERT_TRUE(TurnsUntil(kGuideCheckPins));
  EXPECT_EQ(engine.numbers.size(), 1u);
  EXPECT_TRUE(machine.WaitingForRemoval);
  EXPECT_EQ(view.Count(Prompt(S_CheckoutChip)), 1);
  // One no-chip reading is not enough, two (the default) are.
  Remove();
  Turns(2);
  EXPECT_TRUE(machine.WaitingForRemoval);
  Turns(2);
  EXPECT_FALSE(machine.WaitingForRemoval);
  Seat();
  ASSERT_TRUE(TurnsUntil(kGuideDone));
  EXPECT_EQ(engine.numbers, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(machine.Succeeded(), 2u);
  EXPECT_EQ(view.programmed, Msg(S_Programmed) + "2");
}

TEST_F(Guide, OnePoorReadingResetsTheGoodCount) {
  Start();
  Seat();
  Turns(2);  // one good reading, judged
  EXPECT_EQ(machine.PhaseReadings, 1);
  Seat({5});
  Turns(2);
  EXPECT_EQ(machine.PhaseReadings, 0);
  Seat();
  Turns(2);
  EXPECT_EQ(machine.State(), kGuideCheckPins);  // one good reading again is not enough
  Turns(2);
  EXPECT_EQ(machine.State(), kGuidePrepare);
}

TEST_F(Guide, NoChipAsTheChipsResultSkipsTheRemovalPhase) {
  engine.results = {ec::NoChip};
  Start();
  Seat();
  ASSERT_TRUE(TurnsUntil(kGuideProgram));
  machine.Step();
  EXPECT_EQ(machine.State(), kGuideCheckPins);
  EXPECT_FALSE(machine.WaitingForRemoval);
  EXPECT_EQ(machine.Failed(), 1u);
  EXPECT_EQ(view.failed, Msg(S_FailedTimes) + "1");
  // The chip still there is the next one.
  ASSERT_TRUE(TurnsUntil(kGuideDone));
  EXPECT_EQ(engine.numbers.size(), 2u);
}

// Poor contact longer than the push-in limit: the failed light at every further poor reading and
// the 800 ms beep timer restarted each time; the batch goes on. The same across the tick's wrap.
TEST_F(Guide, PushInLimitSoundsTheAlarmAndTheBatchGoesOn) {
  for (std::uint64_t start : {std::uint64_t{1000}, std::uint64_t{0xFFFFFFFF} - 2000}) {
    SCOPED_TRACE(start);
    view.alarms.clear();
    host().programmerStates.clear();
    rig.clock().Advance(start - static_cast<std::uint32_t>(rig.clock().NowMs()));
    GuideSettings s;
    s.pushInLimitS = 5;
    Start(s);
    Remove();
    Turns(2);
    const std::uint64_t poorSince = rig.clock().NowMs();
    Seat({7});
    while (rig.clock().NowMs() - poorSince < 4900) Turns(2);
    EXPECT_TRUE(view.alarms.empty());
    while (rig.clock().NowMs() - poorSince < 5200) Turns(2);
    Turns(4);
    ASSERT_GE(view.alarms.size(), 2u);
    EXPECT_EQ(view.alarms.back(), CGuideRun::kAlarmMs);
    EXPECT_EQ(host().programmerStates.back(), 2);
    EXPECT_EQ(machine.State(), kGuideCheckPins);
    // The good chip is accepted and the prepare step drops the pending beep.
    const int stops = view.alarmStops;
    Seat();
    ASSERT_TRUE(TurnsUntil(kGuideProgram));
    EXPECT_EQ(view.alarmStops, stops + 1);
    machine.StopBatch();
  }
}

TEST_F(Guide, PushOutLimitWarnsAboutAChipLeftInTheSocket) {
  GuideSettings s;
  s.pushOutLimitS = 1;
  Start(s);
  Seat();
  ASSERT_TRUE(TurnsUntil(kGuideDone));
  machine.Step();
  view.alarms.clear();
  const std::uint64_t since = rig.clock().NowMs();
  while (rig.clock().NowMs() - since < 900) Turns(2);
  EXPECT_TRUE(view.alarms.empty());
  while (rig.clock().NowMs() - since < 1300) Turns(2);
  EXPECT_FALSE(view.alarms.empty());
  EXPECT_EQ(machine.State(), kGuideCheckPins);
}

// Each sensitivity recognises a seated chip with its count of readings, within its bound.
TEST_F(Guide, EachSensitivityRecognisesAChipWithinItsBound) {
  PinList reading{};
  const std::uint64_t before = rig.clock().NowMs();
  ASSERT_EQ(rig.comm.ReadPinContact(reading), ec::NoChip);
  const std::uint64_t readMs = rig.clock().NowMs() - before;
  for (int index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    GuideSettings s;
    s.sensitivity = index;
    Remove();
    Start(s);
    Turns(2);
    Seat();
    const int shown = view.pinsShown;
    const std::uint64_t seated = rig.clock().NowMs();
    ASSERT_TRUE(TurnsUntil(kGuidePrepare));
    const GuideSensitivity g = kGuideSensitivities[static_cast<std::size_t>(index)];
    EXPECT_EQ(view.pinsShown - shown, g.requiredReadings);
    EXPECT_LE(rig.clock().NowMs() - seated, g.requiredReadings * (g.pollIntervalMs + readMs + 5));
    machine.StopBatch();
  }
}

TEST_F(Guide, ExpectedCountEndsTheBatchAtFullProgress) {
  GuideSettings s;
  s.expected = 10;
  s.programmedBefore = 8;
  Start(s);
  EXPECT_EQ(view.progressText, Msg(S_Progress) + "80.0%");
  OneChip();
  EXPECT_EQ(view.progressText, Msg(S_Progress) + "90.0%");
  EXPECT_EQ(view.ended, 0);
  Seat();
  ASSERT_TRUE(TurnsUntil(kGuideIdle));
  EXPECT_EQ(engine.numbers, (std::vector<std::uint64_t>{9, 10}));
  EXPECT_EQ(view.progressText, Msg(S_Progress) + "100%");
  EXPECT_TRUE(view.Logged(Msg(S_BatchSuccess1) + "10" + Msg(S_BatchSuccess2) + rig.info.ChipName));
  EXPECT_EQ(view.ended, 1);
  EXPECT_EQ(view.programmed, Msg(S_Programmed) + "10");
}

TEST_F(Guide, ProgressTexts) {
  EXPECT_EQ(GuideProgressText(1, 3), Msg(S_Progress) + "33.3%");
  EXPECT_EQ(GuideProgressText(2, 3), Msg(S_Progress) + "66.6%");
  // Above 4.29 million chips the thousandfold count no longer fits 32 bits.
  EXPECT_EQ(GuideProgressText(4'300'000, 4'300'001), Msg(S_Progress) + "99.9%");
  EXPECT_EQ(GuideProgressText(0xFFFFFFFFull, 0xFFFFFFFF), Msg(S_Progress) + "100.0%");
}

TEST_F(Guide, CountTexts) {
  // "No limit" in the language shown and in the other one (an edit remembered, or a project
  // saved, before a language switch).
  const std::string unlimited = Msg(S_Unlimited), english = InstalledLanguageTexts(true).Msg(S_Unlimited);
  ASSERT_NE(unlimited, english);
  struct Case {
    std::string text;
    bool ok;
    std::optional<std::uint32_t> value;
  } cases[] = {{"", true, std::nullopt},          {"  ", true, std::nullopt},   {unlimited, true, std::nullopt},
               {english, true, std::nullopt},     {" " + english, true, std::nullopt},
               {"0", true, 0u},                   {" 12 ", true, 12u},          {"4294967295", true, 0xFFFFFFFFu},
               {"4294967296", false, std::nullopt}, {"-1", false, std::nullopt}, {"1x", false, std::nullopt}};
  for (const Case& c : cases) {
    std::optional<std::uint32_t> v = 7u;
    EXPECT_EQ(ParseGuideCount(c.text, true, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // A count that takes no "no limit" (the chips programmed before) refuses it in either language.
  for (const std::string& text : {unlimited, english}) {
    std::optional<std::uint32_t> v;
    EXPECT_FALSE(ParseGuideCount(text, false, v)) << text;
  }
}

// Each chip error's line, what it does to the socket's phase and whether the batch goes on.
TEST_F(Guide, ResultsOfAChip) {
  struct Case {
    ErrorCode code;
    std::string line;
    bool removal;
    std::int8_t next;
  } cases[] = {
      {ec::Program, Msg(S_elProgram), true, kGuideCheckPins},
      {ec::ChipId, Msg(S_elID) + "(EF 12).", true, kGuideCheckPins},
      {ec::NoChip, Msg(S_elNoChip), false, kGuideCheckPins},
      {ec::MorePins, Msg(S_elPinsMoreOrLess), true, kGuideCheckPins},
      {ec::BadRequest, Msg(S_elUnkown), false, kGuideIdle},
      {ec::UserCancel, Msg(S_elUserCancel), false, kGuideIdle},
      {ec::SnBeforeProgram, Msg(S_SN_EroBeforePro), true, kGuideIdle},
      {ec::SnAfterProgram, Msg(S_SN_EroAfterPro), true, kGuideIdle},
      // Not in the batch's table: the catalogue's words for it, the chip out, the batch over.
      {0x91013, Msg(ReporterMessage(0x91013)), true, kGuideIdle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::hex);
    SCOPED_TRACE(c.code);
    machine.WaitingForRemoval = false;
    view.alarms.clear();
    EXPECT_EQ(machine.EvaluateResult(c.code, "EF 12"), c.next);
    ASSERT_FALSE(view.log.lines.empty());
    EXPECT_EQ(view.log.lines.back().text, c.line);
    EXPECT_EQ(machine.WaitingForRemoval, c.removal);
    EXPECT_EQ(view.alarms.empty(), c.code == ec::UserCancel);
  }
}

TEST_F(Guide, FailureLimitCountsOnlyChipsThatFailed) {
  GuideSettings s;
  s.maxFailed = 1;
  const std::string limit = Msg(S_BatchFaild) + "1!" + Msg(S_BatchExit);
  // A cancelled chip is a failure that never reaches the limit.
  engine.results = {ec::UserCancel};
  Start(s);
  Seat();
  ASSERT_TRUE(TurnsUntil(kGuideIdle));
  EXPECT_EQ(machine.Failed(), 1u);
  EXPECT_FALSE(view.Logged(limit));
  // A chip that fails reaches it.
  engine.results = {ec::Verify};
  Start(s);
  ASSERT_TRUE(TurnsUntil(kGuideIdle));
  EXPECT_TRUE(view.Logged(limit));
  EXPECT_EQ(machine.Failed(), 2u);
  EXPECT_EQ(view.ended, 2);
}

TEST_F(Guide, PinCheckFailureEndsTheBatchWithoutCountingIt) {
  GuideSettings s;
  s.maxFailed = 1;
  Start(s);
  rig.link.failWrite = [](int, std::span<const std::uint8_t>) { return true; };
  ASSERT_TRUE(TurnsUntil(kGuideIdle));
  rig.link.failWrite = nullptr;
  EXPECT_NE(machine.GuideErrorCode, ec::Ok);
  EXPECT_EQ(machine.Failed(), 0u);
  EXPECT_FALSE(view.Logged(Msg(S_BatchFaild) + "1!" + Msg(S_BatchExit)));
  // Start again, not a Stop that stops nothing.
  EXPECT_EQ(view.ended, 1);
}

// Settings that refuse every chip (a design that does not ask for the security the encrypt box
// sets, nothing ticked to program or compare) are said once when the batch starts: no chip is
// waited for or tried, and the batch can be started again once they are mended.
TEST_F(Guide, SettingsThatRefuseEveryChipAreSaidAtTheStart) {
  for (const ErrorCode refusal : {ec::SecurityNotAsked, ec::NothingToProgram, ec::NothingToVerify}) {
    SCOPED_TRACE(refusal.value);
    engine.refusal = refusal;
    engine.numbers.clear();
    view.log.lines.clear();
    view.alarms.clear();
    const int ended = view.ended;
    Seat();
    Start();
    EXPECT_EQ(machine.State(), kGuideIdle);
    Turns(10);
    EXPECT_TRUE(engine.numbers.empty()) << "a chip was tried";
    ASSERT_EQ(view.log.lines.size(), 1u);
    EXPECT_EQ(view.log.lines[0].text, ErrorCodeText(rig.app.ctx, refusal));
    EXPECT_EQ(view.ended, ended + 1) << "Start again";
    EXPECT_EQ(view.alarms, std::vector<int>{CGuideRun::kResultAlarmMs});
    EXPECT_EQ(machine.Failed(), 0u);
  }
  engine.refusal = ec::Ok;
  Start();
  ASSERT_TRUE(TurnsUntil(kGuideDone));
  EXPECT_EQ(engine.numbers, (std::vector<std::uint64_t>{1}));
}

TEST_F(Guide, LinkLossStopsTheBatchAndTheLinkLightGoesRed) {
  engine.results = {ec::Communication};
  Start();
  Seat();
  ASSERT_TRUE(TurnsUntil(kGuideIdle));
  ASSERT_FALSE(host().linkStatusCalls.empty());
  EXPECT_FALSE(host().linkStatusCalls.back());
  ASSERT_TRUE(view.Logged(Msg(S_elCommunication)));
  EXPECT_EQ(view.ended, 1);
}

// The programmer in use pulled out with another one attached: the batch says so, as every other
// window does, rather than a bare communication error.
class GuideBesideAnother : public Guide {
 protected:
  GuideBesideAnother() : Guide(2) {}
};

TEST_F(GuideBesideAnother, TheProgrammerGoneIsSaidInTheLog) {
  Start();
  Seat();
  ASSERT_TRUE(TurnsUntil(kGuideProgram));
  rig.unit().Unplug();
  ASSERT_TRUE(TurnsUntil(kGuideIdle));
  EXPECT_TRUE(view.Logged(Txt(T_ProgrammerGone)));
  EXPECT_FALSE(view.Logged(Msg(S_elCommunication)));
  ASSERT_FALSE(host().linkStatusCalls.empty());
  EXPECT_FALSE(host().linkStatusCalls.back());
}

TEST_F(Guide, SerialNumberErrorsStopTheBatch) {
  for (ErrorCode code : {ec::SnBeforeProgram, ec::SnAfterProgram}) {
    engine.results = {code};
    Remove();
    Start();
    Seat();
    ASSERT_TRUE(TurnsUntil(kGuideIdle));
    EXPECT_TRUE(machine.WaitingForRemoval);
  }
  EXPECT_EQ(view.ended, 2);
}

TEST_F(Guide, StopDuringAChipWins) {
  Start();
  Seat();
  engine.during = [this] { machine.StopBatch(); };
  ASSERT_TRUE(TurnsUntil(kGuideProgram));
  machine.Step();
  EXPECT_EQ(machine.State(), kGuideIdle);
  EXPECT_EQ(machine.Succeeded(), 1u);
  EXPECT_TRUE(view.Logged(Msg(S_ExitBatch)));
  Turns(10);
  EXPECT_EQ(engine.numbers.size(), 1u);
  // A turn posted before the stop and run after it does nothing either.
  engine.during = nullptr;
  Start();
  machine.StopBatch();
  machine.Dispatch(kGuideCheckPins);
  EXPECT_EQ(machine.State(), kGuideIdle);
}

// Two programmers on one simulator, a loop each: each counts only the chips in its own socket.
TEST(GuideTwoProgrammers, EachCountsOnlyItsOwnChips) {
  testing::Rig sim(testing::Units({"Briskcut V6600", "Briskcut V6600"}));
  sim::InstallChipEngines(*sim.sim);
  struct Side {
    explicit Side(testing::Instance& i) : instance(i), info(i.app.ctx) {}
    testing::Instance& instance;
    CBasicInfo info;
    ScriptedEngine engine;
    RecordingView view;
    std::unique_ptr<CGuideRun> machine;
  };
  Side a(sim.first()), b(sim.AddInstance());
  for (Side* side : {&a, &b}) {
    ASSERT_TRUE(side->instance.comm.OpenProgrammer());
    ASSERT_TRUE(side->info.LoadChip("AT27C010", "ATMEL"));
    side->instance.comm.SetChipInfo(&side->info);
    side->instance.comm.LoadChipParameters();
    side->machine = std::make_unique<CGuideRun>(
        GuideRunLinks{side->instance.app.ctx, side->instance.comm, side->engine, side->view});
    side->machine->ApplySettings({});
    side->machine->StartBatch({});
  }
  auto socket = [&](int unit, int pins) {
    sim.unit(unit).UpdateState([&](sim::UnitState& s) {
      s.pins = sim::SocketPins{};
      s.pins.chipPins = pins;
    });
  };
  auto turns = [&](int n) {
    for (int i = 0; i < n; ++i) {
      a.machine->Step();
      b.machine->Step();
    }
  };
  socket(0, 0);
  socket(1, 0);
  turns(4);
  // The unit each link took is the one whose socket makes its machine program.
  socket(0, 32);
  turns(12);
  const bool aFirst = a.engine.numbers.size() == 1;
  Side& first = aFirst ? a : b;
  Side& second = aFirst ? b : a;
  EXPECT_EQ(first.engine.numbers.size(), 1u);
  EXPECT_TRUE(second.engine.numbers.empty());
  socket(1, 32);
  turns(12);
  EXPECT_EQ(first.machine->Succeeded(), 1u);
  EXPECT_EQ(second.machine->Succeeded(), 1u);
  EXPECT_EQ(second.engine.numbers, (std::vector<std::uint64_t>{1}));
}

// The worker on its own thread, the test's thread as the GUI thread running what it posts.
class GuiQueue {
 public:
  void Post(std::function<void()> f) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(f));
    }
    ready_.notify_all();
  }
  // Runs posted calls until done() holds after one of them.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> f;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !calls_.empty(); });
        f = std::move(calls_.front());
        calls_.pop_front();
      }
      f();
    }
  }
  // Runs whatever is left.
  int Drain() {
    int n = 0;
    for (;;) {
      std::function<void()> f;
      {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) return n;
        f = std::move(calls_.front());
        calls_.pop_front();
      }
      f();
      ++n;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> calls_;
};

TEST_F(Guide, WorkerRunsThreeChipsAndClosingDuringTheFourthEndsIt) {
  GuiQueue gui;
  CGuideWorker worker(machine, rig.clock(), [&gui](std::function<void()> f) { gui.Post(std::move(f)); });
  worker.Start();
  engine.results = {ec::Ok, ec::Ok, ec::Ok, ec::UserCancel};
  Start();
  Seat();
  bool closed = false;
  int shownAtClose = 0;
  engine.during = [&] {
    if (engine.numbers.size() < 4) return;
    // The wizard closing while the chip runs: the worker ends at once, the chip's handler after.
    worker.Stop();
    rig.comm.Cancel();
    closed = true;
    shownAtClose = view.pinsShown;
  };
  // The operator: takes each chip out when asked, puts the next one in.
  gui.RunUntil([&] {
    const bool seated = rig.unit().State().pins.chipPins != 0;
    if (machine.WaitingForRemoval && seated) Remove();
    if (!machine.WaitingForRemoval && !seated) Seat();
    return closed || !machine.Running();
  });
  ASSERT_TRUE(closed);
  EXPECT_EQ(machine.Succeeded(), 3u);
  EXPECT_FALSE(worker.Started());
  gui.Drain();
  EXPECT_EQ(view.pinsShown, shownAtClose);
  EXPECT_EQ(engine.numbers.size(), 4u);
}

}  // namespace
}  // namespace fb
