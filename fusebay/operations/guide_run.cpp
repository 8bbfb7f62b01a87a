/*
 * Runs the batch loop as a state machine: check pins, judge the readings, prepare, program, done,
 * and back to the pins, first until the chip is out and then until a new one is in. Dispatch runs
 * one handler per turn, and each handler ends by naming the next state through SetState. The pin
 * check and the judge share two reading counters and the WaitingForRemoval flag, while the batch
 * number lets a stop override a handler still running. At the end, the memory-chip engine wraps
 * one chip's run in its serial-number steps.
 */
#include "fusebay/operations/guide_run.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/controls/pin_picture.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/one_touch_run.h"

namespace fb {
namespace {

// How each chip error leaves the socket and the batch.
enum class Phase : std::uint8_t { Keep, Removal, Insert };
// A row gives the state that follows a code and what the loop then waits for: a removal, an
// insertion, or whatever it was waiting for before (Keep).
struct GuideOutcome {
  ErrorCode code;
  Phase phase;
  std::int8_t next;
};
// Codes without a row get EvaluateResult's defaults instead: the chip has to come out, and the
// batch goes on only if the code has a result line of its own.
constexpr GuideOutcome kOutcomes[] = {
    {ec::BadRequest, Phase::Keep, kGuideIdle},
    {ec::UserCancel, Phase::Keep, kGuideIdle},
    {ec::Communication, Phase::Keep, kGuideIdle},
    {ec::NoChip, Phase::Insert, kGuideCheckPins},
    {ec::SnBeforeProgram, Phase::Removal, kGuideIdle},
    {ec::SnAfterProgram, Phase::Removal, kGuideIdle},
};

}  // namespace

GuideSensitivity SensitivityFor(int index) {
  if (index < 0 || index >= static_cast<int>(kGuideSensitivities.size())) index = kDefaultSensitivity;
  return kGuideSensitivities[static_cast<std::size_t>(index)];
}

bool IsUnlimitedText(const std::string& text) {
  const std::string t(TrimBlanks(text));
  return !t.empty() && (t == Msg(S_Unlimited) || t == InstalledLanguageTexts(false).Msg(S_Unlimited) ||
                        t == InstalledLanguageTexts(true).Msg(S_Unlimited));
}

// True with no value means "none", which differs from a typed 0, where value holds 0. On false,
// value is empty too.
bool ParseGuideCount(const std::string& text, bool unlimitedAllowed, std::optional<std::uint32_t>& value) {
  value.reset();
  const std::string t(TrimBlanks(text));
  if (t.empty() || (unlimitedAllowed && IsUnlimitedText(t))) return true;
  // Only digits pass, so "-5", "+5" and "1 000" are refused; 4294967296 passes here but fails the
  // conversion below as out of range.
  if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::uint32_t v = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (error != std::errc{} || end != t.data() + t.size()) return false;
  value = v;
  return true;
}

std::string GuideProgressText(std::uint64_t done, std::uint32_t expected) {
  if (expected == 0) return Msg(S_Progress);
  // 2 of 3 gives 2000 / 3 = 666, shown as 66.6%. Nothing caps the figure: 5 of 4 shows 125.0%.
  const std::uint64_t p = done * 1000 / expected;
  return Msg(S_Progress) + std::to_string(p / 10) + "." + std::to_string(p % 10) + "%";
}

CGuideRun::CGuideRun(const GuideRunLinks& links) : links_(links) { PinReading.fill(1); }

void CGuideRun::ApplySettings(const GuideSettings& settings) {
  settings_ = settings;
  sensitivity_ = SensitivityFor(settings.sensitivity);
  pollMs_ = sensitivity_.pollIntervalMs;
  if (settings_.expected != 0) links_.view.SetProgressText(GuideProgressText(Done(), settings_.expected));
  links_.view.SetProgrammedText(Msg(S_Programmed) + std::to_string(Done()));
}

void CGuideRun::StartBatch(const ProgramSettings& content) {
  if (inHandler_) return;  // the chip of the last batch is still on its way out
  links_.view.Progress().SetProgress(0);
  // The engine judges BatchRefusal from these settings, so they have to be in place before it is
  // asked.
  links_.engine.SetSettings(content);
  // What would refuse every chip is said now, before the operator puts the first one in.
  if (const ErrorCode refused = links_.engine.BatchRefusal()) {
    static_cast<void>(LogResult(refused, {}));
    links_.view.StartAlarm(kResultAlarmMs);
    links_.app.host->SetProgrammerState(2);
    links_.view.BatchEnded();
    return;
  }
  ++batch_;
  WaitingForRemoval = false;
  InsertShown = false;
  PhaseReadings = OtherReadings = 0;
  state_ = kGuideCheckPins;
}

// Can run while a handler is pumping messages. The raised batch number makes that handler's
// closing SetState do nothing, so the loop stays idle: a handler that began in batch 4 finds batch
// 5 and its next state is dropped.
void CGuideRun::StopBatch() {
  links_.view.BatchEnded();
  links_.comm.Cancel();
  links_.view.Log().EndFlash();
  ++batch_;
  state_ = kGuideIdle;
  Log(Msg(S_ExitBatch), clBlue);
  Log("-", clBlue);
}

// The sensitivity's poll interval spaces only the pin readings; the other states follow after a
// short slice, so a settled chip is not held up.
std::uint32_t CGuideRun::TurnWaitMs() const {
  return State() == kGuideCheckPins ? pollMs_.load() : kSliceMs;
}

// Two kinds of turn are dropped: one posted for a state that has since changed, and one that
// arrives while a handler is letting the window process messages, which would otherwise start a
// second handler inside the first.
void CGuideRun::Dispatch(std::int8_t posted) {
  if (inHandler_ || posted != State()) return;
  inHandler_ = true;
  switch (posted) {
    case kGuideCheckPins: OnCheckPins(); break;
    case kGuideJudge: OnJudge(); break;
    case kGuidePrepare: OnPrepare(); break;
    case kGuideProgram: OnProgram(); break;
    case kGuideDone: OnDone(); break;
    case kGuideError: OnError(); break;
    default: break;
  }
  inHandler_ = false;
}

// The state is read after the wait, so a stop during the wait is seen and no handler runs.
void CGuideRun::Step() {
  links_.app.clock->SleepMs(TurnWaitMs());
  const std::int8_t state = State();
  if (state != kGuideIdle) Dispatch(state);
}

void CGuideRun::SetState(std::int8_t next, std::uint32_t batchAtStart) {
  if (batch_ == batchAtStart) state_ = next;
}

// Cutting to 32 bits is harmless as long as only differences are used: from 4294967290 to 5 after
// the wrap is 11 ms.
std::uint32_t CGuideRun::Tick() const { return static_cast<std::uint32_t>(links_.app.clock->NowMs()); }

// since is in milliseconds and limitS in seconds: with a limit of 3, 3000 ms is still within it
// and 3001 ms is over. The product is taken in 64 bits because a large limit times 1000 does not
// fit in 32.
bool CGuideRun::Exceeded(std::uint32_t since, std::int64_t limitS) {
  if (limitS < 0) return false;
  // A limit of 0 sounds at the first such reading.
  return limitS == 0 || std::uint64_t{since} > static_cast<std::uint64_t>(limitS) * 1000;
}

void CGuideRun::Alarm() {
  links_.view.StartAlarm(kAlarmMs);
  links_.app.host->SetProgrammerState(2);
}

void CGuideRun::Log(const std::string& text, TColor colour, bool flash) {
  links_.view.Log().AppendAString(text, colour, flash);
}

// The return value matters beyond logging: EvaluateResult lets a batch continue after a code
// without a table row only when this found a line for it.
bool CGuideRun::LogResult(ErrorCode code, const std::string& detail) {
  if (const OneTouchResultLine* line = ResultLineFor(code)) {
    Log(ResultLineText(links_.app, links_.comm, *line, detail), line->colour, line->flash);
    return true;
  }
  // What the catalogue calls it.
  Log(ErrorCodeText(links_.app, code), clRed);
  return false;
}

// Sorts one reading into two counters. PhaseReadings counts readings in a row that show what the
// loop waits for (a seated chip, or an empty socket during removal), and OtherReadings counts the
// rest; raising one clears the other, so a single contrary reading starts the count afresh.
void CGuideRun::OnCheckPins() {
  const std::uint32_t batch = batch_;
  PinList reading{};
  const ErrorCode r = links_.comm.ReadPinContact(reading);
  // Only a reading that came back is shown: a link that failed read no pin, and the picture keeps
  // what it showed (nothing measured yet, when no reading ever came).
  const bool readingCame = r == ec::Ok || ec::IsSocketProblem(r);
  if (readingCame) std::copy(reading.begin(), reading.end(), PinReading.begin());
  const std::uint32_t now = Tick();
  std::int8_t next = kGuideJudge;
  auto goal = [this] {
    ++PhaseReadings;
    OtherReadings = 0;
  };
  auto other = [this] {
    ++OtherReadings;
    PhaseReadings = 0;
  };
  if (r == ec::Ok) {
    WaitingForRemoval ? other() : goal();
    // The first reading in a row that finds the old chip still seated starts the removal clock.
    if (OtherReadings == 1) PushOutStart = now;
    if (Exceeded(now - PushOutStart, settings_.pushOutLimitS)) Alarm();
    PushInStart = now;
  } else if (r == ec::NoChip) {
    WaitingForRemoval ? goal() : other();
    // An empty socket keeps moving the push-in clock forward, so the push-in limit does not run
    // while the operator has no chip in.
    PushInStart = now;
  } else if (ec::IsSocketProblem(r)) {  // NoChip is taken above
    PhaseReadings = 0;
    ++OtherReadings;
    // If empty readings have already taken OtherReadings past 1, the clock keeps the time of the
    // last empty reading and the limit counts from there.
    if (OtherReadings == 1) PushInStart = now;
    if (Exceeded(now - PushInStart, settings_.pushInLimitS)) Alarm();
  } else {
    // Neither a contact reading nor an empty socket: OnError reports the code from this field,
    // since handlers pass nothing to each other directly.
    GuideErrorCode = r;
    next = kGuideError;
  }
  SetState(next, batch);
  if (readingCame) ShowPinStates();
}

void CGuideRun::ShowPinStates() {
  const CBasicComm& comm = links_.comm;
  const auto states =
      PinPictureStates(PinReading, [&comm](int pin) { return comm.IsExemptPin(pin); });
  if (states) links_.view.ShowPins(*states);
}

// With the default sensitivity of 2 readings, the first good one leads back to the pin check and
// the second to OnPrepare. During removal, 2 empty readings only end that phase; the loop returns
// to the pin check to wait for the next chip.
void CGuideRun::OnJudge() {
  const std::uint32_t batch = batch_;
  std::int8_t next = kGuideCheckPins;
  if (PhaseReadings >= sensitivity_.requiredReadings) {
    if (!WaitingForRemoval) next = kGuidePrepare;
    WaitingForRemoval = false;
    // Cleared so that readings of the phase just settled do not count toward the next one.
    PhaseReadings = OtherReadings = 0;
  }
  if (OtherReadings == 1) {
    // Each prompt has its own flag, and OnProgram clears both, so contact that comes and goes does
    // not repeat a prompt for the same chip.
    bool& shown = WaitingForRemoval ? CheckoutShown : InsertShown;
    if (!shown) LineMemoAddMessage(links_.view.Log(), kCategoryStatus, Msg(WaitingForRemoval ? S_CheckoutChip : S_InsertANewChip));
    shown = true;
  }
  SetState(next, batch);
}

void CGuideRun::OnPrepare() {
  const std::uint32_t batch = batch_;
  links_.view.StopAlarm();
  const ErrorCode r = links_.comm.SendPowerPins();
  if (r != ec::Ok) GuideErrorCode = r;
  SetState(r == ec::Ok ? kGuideProgram : kGuideError, batch);
}

void CGuideRun::OnProgram() {
  const std::uint32_t batch = batch_;
  CBasicComm& comm = links_.comm;
  ILinkHost& host = *links_.app.host;
  // Done() counts successes only, so the chip after a failed one gets the same number again.
  const std::uint64_t number = Done() + 1;
  CheckoutShown = InsertShown = false;
  Log(Msg(S_BatchProgramming1) + std::to_string(number) + Msg(S_BatchProgramming2), clBlack);
  host.SetProgrammerState(1);
  const std::uint64_t start = links_.app.clock->NowMs();
  // A failed reload shows in the run's own result.
  static_cast<void>(comm.LoadAlgorithm(true, true, true, {}));
  static_cast<void>(comm.PowerOnIfNeeded());

  std::string detail;
  const ErrorCode result = links_.engine.RunChip(number, detail);
  // Called before succeeded_ or failed_ is raised below, which is why EvaluateResult adds 1 to
  // each when it checks the limits.
  std::int8_t next = EvaluateResult(result, detail);
  static_cast<void>(comm.PowerOffIfNeeded());
  // A stop or start while the chip ran has already set the state and the buttons.
  const bool stopped = batch != batch_;
  if (next == kGuideIdle && !stopped) links_.view.BatchEnded();
  PhaseReadings = OtherReadings = 0;
  if (result == ec::Ok) {
    ++succeeded_;
    links_.view.SetProgrammedText(Msg(S_Programmed) + std::to_string(Done()));
    IProgress& bar = links_.view.Progress();
    bar.SetProgress(bar.MaxValue());
    const auto elapsed = static_cast<std::uint32_t>(links_.app.clock->NowMs() - start);
    Log(TimeTextOf(elapsed), clGray);
    host.SetProgrammerState(0);
    BeepSuccess(comm, host, links_.view.SoundOn());
  } else {
    ++failed_;
    links_.view.SetFailedText(Msg(S_FailedTimes) + std::to_string(failed_));
    Log("-", clBlack);
    host.SetProgrammerState(2);
  }
  SetState(next, batch);
}

// Without the removal phase, the finished chip still in the socket would be read as a new one and
// programmed again.
void CGuideRun::OnDone() {
  const std::uint32_t batch = batch_;
  WaitingForRemoval = true;
  Log("-", clBlack);
  SetState(kGuideCheckPins, batch);
}

void CGuideRun::OnError() {
  const std::uint32_t batch = batch_;
  // The pin check or the prepare step failed: the batch cannot go on, and the chip was never
  // tried, so it counts toward no limit.
  static_cast<void>(EvaluateResult(GuideErrorCode, {}, false));
  if (batch == batch_) links_.view.BatchEnded();
  SetState(kGuideIdle, batch);
}

// Powers the chip off, logs the result and picks the next state, but leaves both counters to
// OnProgram.
std::int8_t CGuideRun::EvaluateResult(ErrorCode code, const std::string& detail, bool counted) {
  AppContext& app = links_.app;
  static_cast<void>(links_.comm.PowerOff(false));
  if (code == ec::Ok) {
    // The chip just finished is not in Done() yet: with 98 programmed before, one success so far
    // and 100 expected, done is 98 + 1 + 1 = 100 and the batch ends.
    const std::uint64_t done = Done() + 1;
    const std::uint32_t expected = settings_.expected;
    if (expected != 0 && done >= expected) {
      Log(Msg(S_BatchSuccess1) + std::to_string(expected) + Msg(S_BatchSuccess2) + links_.comm.Chip().ChipName,
          clBlue);
      links_.view.SetProgressText(Msg(S_Progress) + "100%");
      return kGuideIdle;
    }
    if (expected != 0) links_.view.SetProgressText(GuideProgressText(done, expected));
    return kGuideDone;
  }

  // Defaults for a code without a row. LogResult stands first in the condition after the loop, so
  // listed codes are logged as well, though their next state stays the row's.
  std::int8_t next = kGuideIdle;
  Phase phase = Phase::Removal;
  bool listed = false;
  for (const GuideOutcome& o : kOutcomes)
    if (o.code == code) {
      next = o.next;
      phase = o.phase;
      listed = true;
    }
  // A code the batch does not know stops it, rather than program the next chip after a failure
  // nobody has explained.
  if (LogResult(code, detail) && !listed) next = kGuideCheckPins;
  if (phase == Phase::Removal) WaitingForRemoval = true;
  if (phase == Phase::Insert) WaitingForRemoval = false;
  MarkLinkLost(*app.host, code);
  if (code != ec::UserCancel) links_.view.StartAlarm(kResultAlarmMs);

  // This failure is not in failed_ yet: with a limit of 3 and 2 failures so far, 2 + 1 reaches it
  // and the batch stops, whatever state was chosen above. A limit of 0 turns the check off.
  if (counted && code != ec::UserCancel && settings_.maxFailed > 0 &&
      std::uint64_t{failed_} + 1 >= settings_.maxFailed) {
    Log(Msg(S_BatchFaild) + std::to_string(settings_.maxFailed) + "!" + Msg(S_BatchExit), clBlue);
    next = kGuideIdle;
  }
  if (code != ec::Communication) {
    const std::string overcurrent = OvercurrentLine(app);
    if (!overcurrent.empty()) Log(overcurrent, clRed, true);
  }
  return next;
}

// --- the memory-chip engine ---------------------------------------------------------------------

void CGuideMemoryEngine::SetSettings(const ProgramSettings& settings) {
  engine_.SetContentBoxes(settings.CodeBox, settings.ParameterBoxes[0], settings.ParameterBoxes[1],
                          settings.ParameterBoxes[2], settings.ParameterBoxes[3], settings.IncBox, settings.SoundBox);
  engine_.SetAdrEdits(settings.BeginText, settings.EndText);
  engine_.Operations = settings.Operations;
  // Only the box is remembered here; RunChip reads the serial-number source anew for each chip,
  // and both must be on.
  serialNumbers_ = settings.IncBox.Checked;
}

// The steps form a chain in which each runs only if the one before returned Ok: the plugin's
// check, the operations, then the serial-number step afterwards. The first failure is the result
// the loop sees.
ErrorCode CGuideMemoryEngine::RunChip(std::uint64_t chipNumber, std::string& detail) {
  const SerialNumberSource sn = SerialNumberSourceOf(app_.state->SnSettings);
  const bool serialNumbers = serialNumbers_ && sn != SerialNumberSource::Off;
  const bool plugin = sn == SerialNumberSource::Plugin;
  // The engine and the serial-number hooks count in int; the wizard refuses larger counts.
  const int number = static_cast<int>(std::min<std::uint64_t>(chipNumber, std::numeric_limits<int>::max()));
  ErrorCode result = ec::Ok;
  engine_.ShowNextSerialNumber();
  if (serialNumbers && plugin) {
    // Set ahead of the check because RunOperations, which is given the number itself, has not run
    // yet.
    engine_.ChipNumber = number;
    result = engine_.CheckSNBeforeProgram();
    if (result == ec::Ok) LineMemoAddMessage(log_, kCategoryStatus, Msg(S_SN_OKBeforePro));
  }
  if (result == ec::Ok) result = engine_.RunOperations(number, false);
  if (result == ec::Ok && serialNumbers) {
    std::string message;
    result = engine_.WriteSNAfterProgram(message);
    const std::string line = result == ec::Ok ? engine_.SnAfterProgramLine(plugin, message) : std::string();
    if (!line.empty()) LineMemoAddMessage(log_, kCategoryStatus, line);
  }
  if (result == ec::Ok)
    for (const std::string& line : engine_.SerialNumberLines()) LineMemoAddMessage(log_, kCategoryStatus, line);
  detail = engine_.FailureDetail(result);
  return result;
}

}  // namespace fb
