/*
 * Test doubles that stand behind the program's interfaces, keep what core code asked of them in
 * public members, and answer with values the test sets beforehand. FakeApp ties the host, prompt,
 * clock and zones into one AppContext, so a test builds it, adjusts the fakes, runs the code on
 * ctx and then reads the records. The status line, progress and log recorders are not part of that
 * context; a test makes them itself and hands them over.
 */
#pragma once
// Fakes of the seams, for tests of core code.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fusebay/common/app_context.h"
#include "fusebay/common/main_state.h"
#include "fusebay/common/sinks.h"

namespace fb::testing {

// Calls are counted or stored in order, and nothing is carried out: EraseOnWorker notes its
// argument and returns eraseResult at once.
class FakeLinkHost : public ILinkHost {
 public:
  int SelectChip(const std::string& maker, const std::string& chip) override {
    selections.emplace_back(maker, chip);
    return selectResult;
  }
  int ReselectChip(const std::string& maker, const std::string& chip) override {
    ++reselections;
    // A reselection therefore also appears in selections; first-time selections are
    // selections.size() minus reselections.
    return SelectChip(maker, chip);
  }
  void SetLinkStatus(bool ok) override {
    linkStatusCalls.push_back(ok);
    // Holds the latest status, while linkStatusCalls keeps the whole sequence.
    linkOk = ok;
  }
  int SetProgrammerState(int state) override {
    programmerStates.push_back(state);
    return 0;
  }
  int GetOvercurrentState() override { return overcurrent; }
  void StartUsbListener() override { ++listenerStarts; }
  void StopUsbListener() override { ++listenerStops; }
  bool EraseOnWorker(bool wholeChip) override {
    erases.push_back(wholeChip);
    return eraseResult;
  }
  void ShowWaitWindow() override { ++waitShows; }
  void HideWaitWindow() override { ++waitHides; }
  void ShowSpeedNotice(int mode) override { speedNotices.push_back(mode); }
  int ChooseModel() override {
    ++modelChoices;
    return chosenModel;
  }
  void ShowModelName(const std::string& name) override { modelName = name; }
  void ShowLogicTestMenu(bool visible) override { logicMenuVisible = visible; }
  void Beep(int frequencyHz, int durationMs) override { beeps.emplace_back(frequencyHz, durationMs); }

  int selectResult = 0;
  int reselections = 0;  // of selections, those that keep the programmer
  int overcurrent = 0;
  int chosenModel = 0;
  bool eraseResult = true;
  std::vector<bool> erases;
  bool linkOk = false;
  bool logicMenuVisible = false;
  int listenerStarts = 0, listenerStops = 0, waitShows = 0, waitHides = 0, modelChoices = 0;
  std::string modelName;
  std::vector<std::pair<std::string, std::string>> selections;
  std::vector<bool> linkStatusCalls;
  std::vector<int> programmerStates;
  std::vector<int> speedNotices;
  std::vector<std::pair<int, int>> beeps;
};

// Answers questions from a script; with the script empty it answers defaultAnswer.
class ScriptedPrompt : public IUserPrompt {
 public:
  struct Asked {
    std::string title, text;
    PromptButtons buttons;
    PromptIcon icon;
  };
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons buttons,
                   PromptIcon icon) override {
    asked.push_back({title, text, buttons, icon});
    // Runs after the question is recorded and before the script is looked at, so the callback can
    // still queue the answer to this very question. The reference it gets holds until asked grows
    // again.
    if (onAsk) onAsk(asked.back());
    if (answers.empty()) return defaultAnswer;
    PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<PromptAnswer> answers;
  PromptAnswer defaultAnswer = PromptAnswer::Ok;
  std::vector<Asked> asked;
  std::function<void(const Asked&)> onAsk;  // sees each question as it is asked
};

// Four plain zones with the buffer's range and lock rules, without word masks or events.
class FakeZoneData : public IZoneData {
 public:
  FakeZoneData();
  // Replaces the whole content of the zone and enables it, also after DisableZone. The zone number
  // is not checked here, so it must lie below kZoneCount and not be negative.
  void DefineZone(int zone, std::uint32_t size, std::uint32_t base = 0, std::uint8_t fill = 0xFF);
  // The bytes stay, and Zone still reaches them; GetData, SetData and the two queries refuse the
  // zone until it is defined again.
  void DisableZone(int zone);
  // Direct access for setting up and checking content, past the enabled, read-only and lock flags.
  // Resizing the vector changes what GetZoneSizes reports.
  std::vector<std::uint8_t>& Zone(int zone) { return zones_[zone]; }

  bool GetData(int zone, std::uint32_t offset, std::uint32_t length, std::uint8_t* out) override;
  bool SetData(int zone, std::uint32_t offset, std::uint32_t length, const std::uint8_t* data,
               bool force) override;
  bool GetReadOnly() const override { return readOnly_; }
  void SetReadOnly(bool on) override { readOnly_ = on; }
  bool GetLocked() const override { return locked_; }
  void SetLocked(bool on) override { locked_ = on; }
  std::uint32_t GetZoneSizes(int zone) const override;
  std::uint32_t GetZoneBgnAdr(int zone) const override;

 private:
  std::vector<std::uint8_t> zones_[kZoneCount];
  std::uint32_t base_[kZoneCount]{};
  bool enabled_[kZoneCount]{};
  bool readOnly_ = false;
  bool locked_ = false;
};

// Keeps the lines as the history would stand after each call, so edits and clears are applied
// rather than logged.
class RecordingStatusLine : public IStatusLine {
 public:
  struct Line {
    std::string text;
    TColor colour;
  };
  // The override declares no default colour: a call through this type names one, while a call
  // through IStatusLine gets clDefault.
  void AddString(const std::string& text, TColor colour) override { lines.push_back({text, colour}); }
  void EditString(const std::string& text, TColor colour) override {
    if (lines.empty())
      lines.push_back({text, colour});
    else
      lines.back() = {text, colour};
  }
  void Clear() override { lines.clear(); }
  void ClearExceptFirst() override {
    if (lines.size() > 1) lines.resize(1);
  }
  // One flag for the whole history; adding or clearing lines leaves it as it is.
  void LastLineFlash(bool on) override { flashing = on; }
  std::string Last() const { return lines.empty() ? std::string() : lines.back().text; }

  std::vector<Line> lines;
  bool flashing = false;
};

class RecordingProgress : public IProgress {
 public:
  void SetMinValue(std::int32_t v) override { min_ = v; }
  void SetMaxValue(std::int32_t v) override { max_ = v; }
  void SetProgress(std::int32_t v) override {
    // Held within the limits: with 0 to 100, adding 20 at 90 gives 100. The limits apply when
    // progress is set, so changing them later does not move a value already stored.
    progress_ = v < min_ ? min_ : v > max_ ? max_ : v;
    ++updates;
  }
  // Goes through SetProgress, so it is clamped and counted in updates too.
  void AddProgress(std::int32_t d) override { SetProgress(progress_ + d); }
  void SetString(const std::string& text) override { caption = text; }
  std::int32_t Progress() const override { return progress_; }
  std::int32_t MinValue() const override { return min_; }
  std::int32_t MaxValue() const override { return max_; }

  std::string caption;
  int updates = 0;

 private:
  std::int32_t min_ = 0, max_ = 100, progress_ = 0;
};

class RecordingLog : public IOperationLog {
 public:
  struct Line {
    std::string text;
    TColor colour;
    bool flash;
  };
  void AppendAString(const std::string& text, TColor colour, bool flash) override {
    lines.push_back({text, colour, flash});
  }
  void EndFlash() override {
    // Ends the flashing of every line logged so far, not just the last one.
    for (auto& l : lines) l.flash = false;
  }
  std::vector<Line> lines;
};

// A ready context of fakes on virtual time.
struct FakeApp {
  // One MainState serves as both the state and the options of the context, so a change through
  // either pointer shows in the other.
  MainState state;
  FakeLinkHost host;
  ScriptedPrompt prompt;
  VirtualClock clock;
  FakeZoneData zones;
  int pumps = 0;
  AppContext ctx;

  FakeApp() {
    ctx.state = &state;
    ctx.options = &state;
    ctx.host = &host;
    ctx.prompt = &prompt;
    ctx.clock = &clock;
    ctx.zones = &zones;
    // Pumping handles no events; it is just counted, so a test can tell that a wait loop kept
    // pumping.
    ctx.pump = [this] { ++pumps; };
  }
  // ctx points at this object's own members and pump captures this, so a copy would go on using
  // the original's fakes. Declaring these also rules out moves.
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;
};

}  // namespace fb::testing
