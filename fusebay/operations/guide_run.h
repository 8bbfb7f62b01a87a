#pragma once
// CGuideRun, the batch wizard's production loop without its window: the operator only swaps
// chips, and each turn of the loop reads the socket's pins, decides whether a new chip is seated
// or the last one removed, prepares the programmer, programs the chip and reports its result with
// the counters, the progress and the alarms.
//
// The worker (guide_worker.h) paces the turns and has the GUI thread run each state's handler;
// every handler runs on the GUI thread and the machine is only ever touched there, except the
// state, which the worker reads. A handler that programs a chip lets the window process messages,
// so Stop can arrive mid-chip: a stop or start during a handler always wins over the state the
// handler would have set.
//
// The engine that programs one chip sits behind IGuideEngine, so that chip kinds with engines of
// their own join without touching the loop.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/operations/program_module.h"

namespace fb {

class CBasicComm;

// The states of the loop; the worker posts a handler for each state but Idle.
enum GuideStateValue : std::int8_t {
  kGuideIdle = 0,
  kGuideCheckPins = 1,
  kGuideUnused = 2,  // no transition enters it
  kGuideJudge = 3,
  kGuidePrepare = 4,
  kGuideProgram = 5,
  kGuideDone = 6,
  kGuideError = 7,
};

// The sensitivity box's items: readings in a row that settle a chip, and the wait before each.
struct GuideSensitivity {
  int requiredReadings;
  std::uint32_t pollIntervalMs;
};
inline constexpr std::array<GuideSensitivity, 4> kGuideSensitivities{{{2, 20}, {2, 50}, {3, 120}, {3, 200}}};
inline constexpr int kDefaultSensitivity = 1;
// Any index outside the table reads as the default.
GuideSensitivity SensitivityFor(int index);

// What the last settings page gives the loop. Counts of 0 mean none; limits of -1 unlimited.
struct GuideSettings {
  std::uint32_t expected = 0;
  std::uint32_t maxFailed = 0;
  std::uint32_t programmedBefore = 0;
  std::int64_t pushInLimitS = -1;
  std::int64_t pushOutLimitS = -1;
  int sensitivity = kDefaultSensitivity;
};

// The "no limit" text of a limit edit (S_Unlimited) in either language: an edit remembered, or a
// project saved, in the other language still says no limit.
bool IsUnlimitedText(const std::string& text);
// A count or limit edit's text: empty (after trimming), or where a limit may be left open the "no
// limit" text of either language, means none. False for anything that is not a decimal number of
// at most 32 bits.
bool ParseGuideCount(const std::string& text, bool unlimitedAllowed, std::optional<std::uint32_t>& value);

// "工作进度: 33.3%": done x 1000 / expected in tenths of a percent, truncated. 64-bit, so counts
// near the 32-bit end keep their figure.
std::string GuideProgressText(std::uint64_t done, std::uint32_t expected);

// What the wizard shows of the loop. GUI thread only.
class IGuideView {
 public:
  virtual ~IGuideView() = default;
  virtual IOperationLog& Log() = 0;
  virtual IProgress& Progress() = 0;
  virtual void SetProgrammedText(const std::string& text) = 0;
  virtual void SetFailedText(const std::string& text) = 0;
  virtual void SetProgressText(const std::string& text) = 0;
  // The batch is over: the start/stop button says Start again and the back button is usable.
  virtual void BatchEnded() = 0;
  // The socket picture: count states (eFLASHGET_STYLE values).
  virtual void ShowPins(const std::array<int, 48>& states) = 0;
  // The alarm timer: one error beep ms after the last start; Stop drops a pending beep.
  virtual void StartAlarm(int ms) = 0;
  virtual void StopAlarm() = 0;
  virtual bool SoundOn() const = 0;
};

// One chip's run for the loop, of whichever engine the chip needs.
class IGuideEngine {
 public:
  virtual ~IGuideEngine() = default;
  // The content boxes, address edits and operation list of the batch, given at its start.
  virtual void SetSettings(const ProgramSettings& settings) = 0;
  // What would refuse every chip of the batch, known from its settings alone (after SetSettings):
  // 0 when chips may be run.
  virtual ErrorCode BatchRefusal() = 0;
  // Runs the chip numbered chipNumber (1-based over all chips ever programmed). detail: the text
  // an ID error shows.
  virtual ErrorCode RunChip(std::uint64_t chipNumber, std::string& detail) = 0;
};

struct GuideRunLinks {
  AppContext& app;  // state (serial numbers, pin-check text, model flags), host (lights), clock
  CBasicComm& comm;
  IGuideEngine& engine;
  IGuideView& view;
};

class CGuideRun {
 public:
  explicit CGuideRun(const GuideRunLinks& links);

  // --- the batch ---
  // Read when the last page is reached; a running batch keeps its counters.
  void ApplySettings(const GuideSettings& settings);
  // The engine gets the batch's settings; the loop starts in the insert phase. Settings that
  // would refuse every chip are said in the log instead, and the batch does not start.
  void StartBatch(const ProgramSettings& content);
  void StopBatch();
  bool Running() const { return State() != kGuideIdle; }
  // True while a handler runs (it may be pumping the window).
  bool InHandler() const { return inHandler_; }

  // --- the loop ---
  std::int8_t State() const { return state_.load(); }
  // How long the worker waits before the next turn.
  std::uint32_t TurnWaitMs() const;
  // Runs the handler of posted, the state the worker saw; nothing when the state has changed
  // since (a stop won). GUI thread.
  void Dispatch(std::int8_t posted);
  // One whole turn on the calling thread: the wait on the clock, then the handler.
  void Step();

  void OnCheckPins();
  void OnJudge();
  void OnPrepare();
  void OnProgram();
  void OnDone();
  void OnError();
  // Logs a chip's result or an error, counts toward the failure limit when counted, and gives
  // the next state (0, 1 or 6).
  std::int8_t EvaluateResult(ErrorCode code, const std::string& detail, bool counted = true);
  void ShowPinStates();

  // --- what the loop holds ---
  std::uint32_t Succeeded() const { return succeeded_; }
  std::uint32_t Failed() const { return failed_; }
  const GuideSettings& Settings() const { return settings_; }
  bool WaitingForRemoval = false;
  int PhaseReadings = 0;
  int OtherReadings = 0;
  std::uint32_t PushInStart = 0;
  std::uint32_t PushOutStart = 0;
  ErrorCode GuideErrorCode = ec::Ok;
  bool InsertShown = false;
  bool CheckoutShown = false;
  std::array<int, 256> PinReading{};

  static constexpr int kAlarmMs = 800;
  static constexpr int kResultAlarmMs = 400;
  static constexpr std::uint32_t kSliceMs = 5;

 private:
  // Sets the next state unless a start or stop came while the handler ran.
  void SetState(std::int8_t next, std::uint32_t batchAtStart);
  void Alarm();
  // The 32-bit tick: differences taken unsigned survive its wrap.
  std::uint32_t Tick() const;
  static bool Exceeded(std::uint32_t since, std::int64_t limitS);
  void Log(const std::string& text, TColor colour, bool flash = false);
  // The line a result code gives in the log; false when the batch's table does not list it.
  bool LogResult(ErrorCode code, const std::string& detail);
  std::uint64_t Done() const { return std::uint64_t{settings_.programmedBefore} + succeeded_; }

  GuideRunLinks links_;
  GuideSettings settings_;
  GuideSensitivity sensitivity_ = kGuideSensitivities[kDefaultSensitivity];
  // The worker reads the poll interval.
  std::atomic<std::uint32_t> pollMs_{kGuideSensitivities[kDefaultSensitivity].pollIntervalMs};
  std::atomic<std::int8_t> state_{kGuideIdle};
  // Counts starts and stops, so a handler can tell one came while it ran.
  std::uint32_t batch_ = 0;
  bool inHandler_ = false;
  std::uint32_t succeeded_ = 0;
  std::uint32_t failed_ = 0;
};

// The memory-chip engine as the loop runs it, with the serial-number steps around each chip when
// the wizard's serial-number box is ticked and serial numbers are on.
class CGuideMemoryEngine final : public IGuideEngine {
 public:
  CGuideMemoryEngine(AppContext& app, CProgramModule& engine, IOperationLog& log)
      : app_(app), engine_(engine), log_(log) {}
  void SetSettings(const ProgramSettings& settings) override;
  ErrorCode BatchRefusal() override { return engine_.RunRefusal(); }
  ErrorCode RunChip(std::uint64_t chipNumber, std::string& detail) override;

 private:
  AppContext& app_;
  CProgramModule& engine_;
  IOperationLog& log_;
  bool serialNumbers_ = false;
};

}  // namespace fb
