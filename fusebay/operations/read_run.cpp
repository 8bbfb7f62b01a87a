// The read/blank/verify run: one press from the pin check to the closing line, the chip-ID check,
// the forced power steps of chips powered once, the power frame and the reports.

#include "fusebay/operations/read_run.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/operations/code_range.h"
#include "fusebay/operations/content_scope.h"
#include "fusebay/operations/difference_text.h"
#include "fusebay/operations/null_progress.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/read_report.h"
#include "fusebay/operations/running_scope.h"
#include "fusebay/operations/verify_scope.h"

namespace fb {
CReadRun::CReadRun(const ReadRunLinks& links)
    : links_(links), power_(links.comm), nullBar_(std::make_unique<NullProgress>()) {}

const CBasicInfo& CReadRun::Chip() const { return links_.comm.Chip(); }

IProgress& CReadRun::Bar() { return links_.progressBar ? *links_.progressBar : *nullBar_; }

std::uint32_t CReadRun::ZoneBase(int zone) const {
  return static_cast<std::uint32_t>(ZoneByteBase(Chip().Zone[static_cast<std::size_t>(zone)]));
}

std::uint32_t CReadRun::ZoneSize(int zone) const {
  return static_cast<std::uint32_t>(std::max(Chip().Zone[static_cast<std::size_t>(zone)].Size, 0));
}

void CReadRun::AddStep(std::int64_t amount) { Bar().AddProgress(ProgressCount(static_cast<std::uint64_t>(amount))); }

void CReadRun::Status(int category, const std::string& text, bool edit) {
  if (edit)
    HintBarEditMessage(links_.hintBar, category, " " + text);
  else
    HintBarAddMessage(links_.hintBar, category, " " + text);
}

bool CReadRun::CodeSelected() const {
  return settings_.CodeBox.Checked && CodeRangeInZone(Chip().Zone[0], RangeStart);
}

bool CReadRun::RangeMatters() const {
  return settings_.Mode != ReadMode::Verify || Chip().Capabilities.verifyMethod != VerifyMethod::Download;
}

ErrorCode CReadRun::Refusal() {
  const CBasicInfo& chip = Chip();
  const ReadMode mode = settings_.Mode;
  bool code = settings_.CodeBox.Checked;
  // The programmer compares zone 0 whole; otherwise the press's range counts where it starts in
  // the zone, and one with no address of the zone holds nothing of the chip to read or judge.
  if (code && RangeMatters()) {
    const std::optional<CodeRange> range = CodeRange0();
    if (range)
      if (ErrorCode refused = RangeRefusal(*range)) return refused;
    code = range && CodeRangeInZone(chip.Zone[0], range->start);
  }
  const ContentBoxes& boxes = settings_.ParameterBoxes;
  switch (mode) {
    case ReadMode::Read: return RefusalOfRead(code, boxes);
    case ReadMode::Blank: return RefusalOfBlankCheck(links_.comm, code, boxes);
    case ReadMode::Verify: return RefusalOfVerify(ScopeOfVerify(links_.comm, code, boxes));
  }
  return ec::Ok;
}

// --- failures ------------------------------------------------------------------------------------

ErrorCode CReadRun::Fail(ErrorCode code, const std::string& detail) {
  ShowErrorCode(links_.app, links_.comm, links_.hintBar, code, detail);
  reported_ = true;
  return code;
}

ErrorCode CReadRun::FailAfterDone(ErrorCode code) {
  // A line of its own: the operation's closing line says what was done, and it was.
  links_.hintBar.AddString("");
  return Fail(code);
}

ErrorCode CReadRun::Difference(ErrorCode code, const std::string& text) {
  HintBarEditMessage(links_.hintBar, kCategoryError, " " + text);
  links_.app.host->SetProgrammerState(2);
  reported_ = true;
  return code;
}

ErrorCode CReadRun::NotStored() {
  // What was read would be lost without a word: the run fails and says so.
  HintBarEditMessage(links_.hintBar, kCategoryError, " " + Txt(T_ReadNotStored));
  links_.app.host->SetProgrammerState(2);
  reported_ = true;
  return ec::Read;
}

ErrorCode CReadRun::ReportUnshown(ErrorCode code) {
  // Differences a run to the end found (its report has been shown), or a MAC that did not match:
  // the first difference names the failure.
  const CBasicInfo& chip = Chip();
  if (code == ec::Blank) {
    for (std::size_t k = 0; k < BlankList.size(); ++k)
      if (BlankList[k].Count > 0) return Difference(code, BlankDifferenceText(BlankList[k], chip.Zone[k].Name));
  }
  if (code == ec::Verify) {
    for (std::size_t k = 0; k < VerifyList.size(); ++k)
      if (VerifyList[k].Count > 0)
        return Difference(code, VerifyDifferenceText(VerifyList[k], chip.Zone[k].WordMode, chip.Zone[k].Name));
    if (!ConfigVerifyPassed && chip.Rules.Has(ChipRule::Ds2460)) return Difference(code, Msg(S_VerifyNotPass) + MacArea());
    if (!ConfigVerifyPassed) return Difference(code, Msg(S_VerifyNotPass) + ZoneName(chip.Zone[3].Name));
    if (!CodeVerifyPassed) return Difference(code, Msg(S_VerifyNotPass) + ZoneName(chip.Zone[0].Name));
  }
  return Fail(code);
}

ErrorCode CReadRun::Off() {
  if (ErrorCode off = power_.Off()) return Fail(off);
  return ec::Ok;
}

// --- range and progress ----------------------------------------------------------------------------

std::optional<CodeRange> CReadRun::CodeRange0() const {
  return CodeRangeOf(Chip().Zone[0], ZoneEndsOf(links_.app.options->ChipOptions), settings_.BeginText,
                     settings_.EndText);
}

bool CReadRun::GetAddressRange() {
  const std::optional<CodeRange> range = CodeRange0();
  if (!range) return false;
  RangeStart = range->start;
  RangeLength = range->length;
  rangeCut_ = RangeCutText(*range);
  return true;
}

std::int32_t CReadRun::GetProgressTotal() const {
  const auto& boxes = settings_.ParameterBoxes;
  std::uint64_t total = settings_.CodeBox.Checked ? RangeLength : 0;
  if (boxes[0].Checked && boxes[0].Tag == kTagZone1) total += ZoneSize(1);
  if (boxes[1].Checked && boxes[1].Tag == kTagZone2) total += ZoneSize(2);
  total += ZoneSize(3);
  return ProgressCount(total);
}

// --- one press -------------------------------------------------------------------------------------

ReadOutcome CReadRun::Run(const ReadSettings& settings) {
  ReadOutcome outcome;
  // The link pumps the window during a run; a second press must not start another.
  if (running_) {
    outcome.refused = true;
    return outcome;
  }
  AppContext& app = links_.app;
  CBasicComm& comm = links_.comm;
  const ReadSettings previous = settings_;
  settings_ = settings;
  std::uint32_t ignored = 0;
  for (const std::string* text : {&settings.BeginText, &settings.EndText}) {
    if (ParseAddressText(*text, ignored)) continue;
    settings_ = previous;
    app.prompt->Ask("", "'" + *text + "' is not a valid integer value", PromptButtons::Ok, PromptIcon::Error);
    outcome.refused = true;
    return outcome;
  }

  const RunningScope run(running_);
  reported_ = false;
  differencesFound_ = false;
  reportMs_ = 0;

  // A run that would read, check or compare nothing does nothing and passes nothing: it is
  // refused before the chip is asked for anything, the pin check included.
  if (ErrorCode refused = Refusal()) {
    ShowRunRefused(app, links_.hintBar, refused);
    outcome.code = refused;
    outcome.errorSound = true;
    return outcome;
  }

  comm.StartRun();
  ErrorCode r = comm.CheckPinContact();
  if (r) {
    // The pin check has shown its own box, if any; the line says why nothing ran.
    ShowRunStopped(app, comm, links_.hintBar, r);
    outcome.code = r;
    outcome.errorSound = r != ec::UserCancel;
    return outcome;
  }
  app.state->PinCheckState.PinCheckIgnored = false;
  static_cast<void>(GetAddressRange());
  Bar().SetMaxValue(GetProgressTotal());
  Bar().SetProgress(0);
  links_.hintBar.ClearExceptFirst();
  app.host->SetProgrammerState(1);
  const std::uint64_t start = app.clock->NowMs();
  power_.Reset();
  SendZoneRanges(comm, Chip(), RangeStart, RangeLength);

  r = comm.EnsureAlgorithm();
  if (!r) r = comm.PowerOnIfNeeded();
  r = r ? Fail(r) : RunOperation();
  // Whatever the end, the chip goes off before the outcome is shown.
  const ErrorCode off = EndPowerFrame();
  if (!r && off) r = FailAfterDone(off);

  outcome.code = r;
  if (r) {
    if (!reported_) static_cast<void>(ReportUnshown(r));
    outcome.errorSound = r != ec::UserCancel;
    return outcome;
  }
  // The run's own time: not the time the user spent looking at its report.
  const std::string time = TimeTextOf(static_cast<std::uint32_t>(app.clock->NowMs() - start - reportMs_));
  // After a report the success sound came before it.
  if (settings_.Mode == ReadMode::Read || !settings_.OverResult)
    BeepSuccess(comm, *app.host, settings_.Sound);
  Bar().SetProgress(Bar().MaxValue());
  HintBarAddMessage(links_.hintBar, kCategorySuccess, time);
  app.host->SetProgrammerState(0);
  return outcome;
}

ErrorCode CReadRun::EndPowerFrame() {
  // With the flag set the link's frame power-off is unconditional: the chip is off whatever its
  // options.
  ChipOptionsGroup& options = links_.app.state->ChipOptions;
  const bool keep = options.NoPowerOnInProcedure;
  options.NoPowerOnInProcedure = true;
  const ErrorCode off = PowerOffFailure(links_.comm.PowerOffIfNeeded());
  options.NoPowerOnInProcedure = keep;
  if (off) return off;
  power_.Reset();
  return ec::Ok;
}

ErrorCode CReadRun::WithForcedPower(ErrorCode (CReadRun::*operation)()) {
  const bool oneTime = links_.app.state->ChipOptions.PowerOnlyOneTime;
  // A chip powered once for the whole operation; the link skips its other power steps.
  if (oneTime)
    if (ErrorCode r = power_.On(true)) return Fail(r);
  ErrorCode r = (this->*operation)();
  if (oneTime)
    if (ErrorCode off = power_.Off(true); off && !r) r = FailAfterDone(off);
  return r;
}

ErrorCode CReadRun::RunOperation() {
  // A chip powered once is powered for its ID check as for the operation.
  if (settings_.CheckId)
    if (ErrorCode r = WithForcedPower(&CReadRun::CheckChipId)) return r;
  // A cut range is run as cut, and the user is told which part: next to the operation's own
  // lines, where the run's end still shows it.
  if (settings_.CodeBox.Checked && RangeMatters() && !rangeCut_.empty())
    Status(kCategoryStatus, rangeCut_, false);
  const CBasicInfo& chip = Chip();
  switch (settings_.Mode) {
    case ReadMode::Read:
      return WithForcedPower(&CReadRun::ReadChip);
    case ReadMode::Blank: {
      for (std::size_t k = 0; k < BlankList.size(); ++k) {
        BlankList[k].WordMode = chip.Zone[k].WordMode;
        BlankList[k].BlankValue = chip.Zone[k].InitMaskValue;
        BlankList[k].Count = 0;
        BlankList[k].Total = 0;
      }
      const ErrorCode r = WithForcedPower(&CReadRun::BlankCheckChip);
      if (settings_.OverResult && (r == ec::Ok || r == ec::Blank)) ShowReport(r);
      return r;
    }
    case ReadMode::Verify: {
      for (auto& list : VerifyList) {
        list.Count = 0;
        list.Total = 0;
      }
      const ErrorCode r = WithForcedPower(&CReadRun::VerifyChip);
      if (settings_.OverResult && (r == ec::Ok || r == ec::Verify)) ShowReport(r);
      return r;
    }
  }
  return ec::BadRequest;
}

void CReadRun::ShowReport(ErrorCode result) {
  // Nothing found: the success sound comes before the report; a difference found sounds the error
  // when the run has ended.
  if (result == ec::Ok) BeepSuccess(links_.comm, *links_.app.host, settings_.Sound);
  if (!links_.showReport) return;
  const CBasicInfo& chip = Chip();
  const bool code = settings_.CodeBox.Checked;
  const std::vector<std::string> lines =
      settings_.Mode == ReadMode::Blank
          ? BlankReport(chip.Zone, BlankList, code, settings_.ParameterBoxes)
          : VerifyReport(chip.Zone, VerifyList, code, settings_.ParameterBoxes, CodeVerifyPassed, ConfigVerifyPassed,
                         chip.Rules.Has(ChipRule::Ds2460) ? MacArea() : "");
  const std::uint64_t shown = links_.app.clock->NowMs();
  links_.showReport(settings_.Mode, lines);
  reportMs_ += links_.app.clock->NowMs() - shown;
}

std::string CReadRun::MacArea() {
  return Ds2460MacArea(Chip().Zone[3].Name, links_.comm.Ds2460Selector().value_or(0));
}

ErrorCode CReadRun::CheckChipId() {
  Status(kCategoryStatus, Msg(S_ReadingID), false);
  links_.app.Pump();
  if (ErrorCode r = power_.On()) return Fail(r);
  std::string idText;
  if (ErrorCode r = links_.comm.ReadId(&idText)) return Fail(r, idText);
  Status(kCategoryStatus, Msg(S_ReadIDOK) + "(" + idText + ").", true);
  return Off();
}

}  // namespace fb
