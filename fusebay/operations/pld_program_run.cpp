#include "fusebay/operations/pld_program_run.h"

#include "fusebay/common/link_host.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/chip_counter.h"
#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/running_scope.h"

namespace fb {

std::string PldOperationLine(const PldProgramSteps& steps) {
  std::string t;
  if (steps.eraseFirst) t += "Erase ";
  if (steps.blankFirst) {
    if (!t.empty()) t += "-> ";
    t += "Blank ";
  }
  if (!t.empty()) t += "-> ";
  t += "Program ";
  if (steps.verifyAfter) t += "-> Verify";
  return CategoryLine(kCategoryOperation, t);
}

OperationCodes ComposePldOperationList(const PldProgramSteps& steps) {
  OperationCodes list;
  list.fill(kOperationListEnd);
  std::size_t n = 0;
  if (steps.eraseFirst) list[n++] = opErase;
  if (steps.blankFirst) list[n++] = opBlank;
  list[n++] = opProgram;
  if (steps.verifyAfter) list[n++] = opVerify;
  return list;
}

PldProgramOutcome CPldProgramRun::Run(const PldProgramSettings& settings, OperationCodes& operationList) {
  PldProgramOutcome outcome;
  outcome.counterText = settings.counterText;
  // The link pumps the window during a run; a second press must not start another.
  std::int64_t count = 0;
  if (running_ || engine_.Running() || !ReadChipCounter(settings.counterText, *app_.prompt, count)) {
    outcome.refused = true;
    return outcome;
  }
  engine_.SetContentBoxes(settings.code, settings.encrypt, settings.sound);
  operationList = ComposePldOperationList(settings.steps);
  engine_.OperationList = operationList;
  // A run that would write or check nothing is refused before the chip is asked for anything.
  if (ErrorCode r = engine_.RunRefusal()) {
    ShowRunRefused(app_, hintBar_, r);
    outcome.code = r;
    outcome.errorSound = true;
    return outcome;
  }
  comm_.StartRun();
  if (ErrorCode r = comm_.CheckPinContact()) {
    // A chip the pin check asked about has had its box, and nothing else changes; a check that
    // stopped without asking says why.
    ShowPinCheckStop(app_, comm_, hintBar_, r);
    outcome.code = r;
    return outcome;
  }
  const RunningScope run(running_);
  app_.state->PinCheckState.PinCheckIgnored = false;
  bar_.SetProgress(0);
  hintBar_.ClearExceptFirst();
  app_.host->SetProgrammerState(1);
  const std::uint64_t start = app_.clock->NowMs();

  if (settings.readId) {
    // The link's own codes: a lost link is no wrong chip.
    if (ErrorCode r = comm_.PowerOn(false, nullptr, 0)) {
      ShowErrorCode(app_, comm_, hintBar_, r);
      outcome.code = r;
      return outcome;
    }
    std::string idText;
    const ErrorCode r = comm_.ReadId(&idText);
    if (r) ShowErrorCode(app_, comm_, hintBar_, r, idText);
    const ErrorCode off = comm_.PowerOff(false);
    (void)off.value;
    if (r) {
      outcome.code = r;
      return outcome;
    }
  }

  const ErrorCode on = comm_.PowerOnIfNeeded();
  (void)on.value;
  const ErrorCode r = engine_.RunOperations();
  const ErrorCode off = comm_.PowerOffIfNeeded();
  (void)off.value;
  outcome.code = r;
  if (r) {
    outcome.errorSound = r != ec::UserCancel;
    ShowErrorCode(app_, comm_, hintBar_, r, engine_.FailureDetail(r));
    return outcome;
  }
  outcome.counterText = std::to_string(count + 1);
  BeepSuccess(comm_, *app_.host, settings.sound.Checked);
  bar_.SetProgress(bar_.MaxValue());
  HintBarAddMessage(hintBar_, kCategorySuccess, TimeTextOf(static_cast<std::uint32_t>(app_.clock->NowMs() - start)));
  app_.host->SetProgrammerState(0);
  return outcome;
}

}  // namespace fb
