#include "fusebay/operations/one_touch_run.h"

#include "fusebay/operations/program_pld_module.h"

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/chip_counter.h"
#include "fusebay/operations/operation_list.h"

namespace fb {
namespace {

using B = OneTouchBox;

constexpr OneTouchResultLine kResultLines[] = {
    {ec::BadRequest, S_elUnkown, clRed, false},
    {ec::UserCancel, S_elUserCancel, clBlue, false},
    {ec::Communication, S_elCommunication, clBlue, true},
    {ec::PowerOn, S_elPowerOn, clRed, false},
    {ec::PowerOff, S_elPowerOff, clRed, false},
    {ec::Read, S_elRead, clRed, false},
    {ec::Program, S_elProgram, clRed, false},
    {ec::Blank, S_elBlank, clRed, false},
    {ec::Verify, S_elVerify, clRed, false},
    {ec::Erase, S_elErase, clRed, false},
    {ec::ChipId, S_elID, clRed, false},
    {ec::Protect, S_elProtect, clRed, false},
    {ec::Unprotect, S_elUnProtect, clRed, false},
    {ec::FrameRefused, S_elOrder, clRed, false},
    {ec::PoorContact, S_elContact1, clRed, false},
    {ec::NoChip, S_elNoChip, clRed, false},
    {ec::ChipTooHigh, S_elChipPosition, clRed, false},
    {ec::ChipTooLow, S_elChipPosition, clRed, false},
    {ec::FewerPins, S_elPinsMoreOrLess, clRed, false},
    {ec::MorePins, S_elPinsMoreOrLess, clRed, false},
    {ec::PinCountUnknown, S_elPinsMoreOrLess, clRed, false},
    {ec::SnBeforeProgram, S_SN_EroBeforePro, clRed, false},
    {ec::SnAfterProgram, S_SN_EroAfterPro, clRed, false},
    {ec::ChipProtected, S_elChipProtected, clRed, false},
    {ec::NoModel, S_elUnkownDevice, clRed, false},
};

}  // namespace

void LayoutOperations(const CBasicInfo& chip, bool eraseBeforeId, SerialNumberSource sn, OneTouchBoxes& boxes) {
  for (OneTouchBoxState& s : boxes.states) {
    s.visible = false;
    s.place = -1;
  }
  int place = 0;
  auto put = [&](bool offered, B box) {
    if (!offered) return;
    boxes[box].visible = true;
    boxes[box].place = place++;
  };
  const ChipCapabilities& caps = chip.Capabilities;
  put(chip.Opcode[kOpUnprotect] > 0, B::UnProtect);
  if (eraseBeforeId) {
    put(chip.CanErase, B::Erase);
    put(chip.CanReadId, B::ReadId);
  } else {
    put(chip.CanReadId, B::ReadId);
    put(chip.CanErase, B::Erase);
  }
  put(caps.oneTouchBlankPlace, B::Blank);
  put(sn == SerialNumberSource::Plugin, B::Inc);
  put(true, B::Program);
  put(true, B::Verify);
  put(chip.Opcode[kOpProtect] > 0, B::Protect);
  put(sn == SerialNumberSource::BuiltIn, B::Inc);
  // A chip that cannot be read back is never blank-checked or verified here; its boxes keep
  // their places empty.
  if (!caps.blankCheck) boxes[B::Blank].visible = false;
  if (!caps.verify) boxes[B::Verify].visible = false;
}

OperationCodes ComposeOneTouchList(const OneTouchBoxes& boxes, bool eraseBeforeId) {
  return ComposeAutoList({.program = boxes.Counts(B::Program),
                          .unProtect = boxes.Counts(B::UnProtect),
                          .erase = boxes.Counts(B::Erase),
                          .readId = boxes.Counts(B::ReadId),
                          .blank = boxes.Counts(B::Blank),
                          .verify = boxes.Counts(B::Verify),
                          .protect = boxes.Counts(B::Protect)},
                         eraseBeforeId);
}

std::string OvercurrentLine(const AppContext& app) {
  static constexpr const char* kSupplies[] = {"", "(1).", "(2).", "(1+2)."};
  const int state = app.host->GetOvercurrentState();
  if (state < 1 || state > 3) return {};
  const MsgId text = app.state->ModelFlags.OvercurrentTextAlt ? S_elOvercurrent2 : S_elOvercurrent1;
  return Msg(text) + kSupplies[state];
}

const OneTouchResultLine* ResultLineFor(ErrorCode code) {
  for (const OneTouchResultLine& line : kResultLines)
    if (line.code == code) return &line;
  return nullptr;
}

std::string ResultLineText(const AppContext& app, IFeedbackDevice& device, const OneTouchResultLine& line,
                           const std::string& detail) {
  if (auto away = ProgrammerAwayText(device, line.code)) return *away;
  std::string text = Msg(line.message);
  if (line.code == ec::ChipId) text += "(" + detail + ").";
  if (line.code == ec::PoorContact) text += app.state->PinCheckState.PinCheckText + Msg(S_elContact2);
  return text + SerialNumberReason(line.code, detail);
}

void COneTouchRun::Log(const std::string& text, TColor colour, bool flash) {
  links_.log.AppendAString(text, colour, flash);
}

OneTouchOutcome COneTouchRun::RunOnce(const OneTouchRequest& request, std::string& counterText) {
  AppContext& app = links_.app;
  CBasicComm& comm = links_.comm;
  CProgramPLDModule* pld = links_.pldEngine;
  OneTouchOutcome out;
  if (!pld && !links_.engine) return out;
  comm.StartRun();
  // The chip's number must be known before anything goes to the programmer.
  std::int64_t count = 0;
  if (!ReadChipCounter(request.counterText, *app.prompt, count)) return out;

  const bool eraseBeforeId = app.state->ChipOptions.EraseBeforeID;
  ProgramSettings content = request.content;
  content.Operations = ComposeOneTouchList(request.boxes, eraseBeforeId);
  ChipNumber = static_cast<int>(count + 1);
  content.ChipNumber = ChipNumber;
  if (pld) {
    // The code box, the encrypt box and the sound box; PLD chips take no serial numbers.
    pld->SetContentBoxes(content.CodeBox, content.ParameterBoxes[0], content.SoundBox);
    pld->OperationList = content.Operations;
  } else {
    links_.engine->SetSettings(content);
  }
  // A run that would do or check nothing (no operation ticked, a blank check of nothing) is
  // refused before the chip is asked for anything, and counts no chip.
  if (ErrorCode refused = pld ? pld->RunRefusal() : links_.engine->RunRefusal()) {
    Log(ErrorCodeText(app, refused), clRed, false);
    app.host->SetProgrammerState(2);
    out.end = OneTouchOutcome::End::RunRefused;
    out.code = refused;
    out.errorSound = true;
    return out;
  }

  if (!pld) links_.engine->ShowNextSerialNumber();
  links_.progress.SetProgress(0);
  if (ErrorCode pins = comm.CheckPinContact()) {
    out.code = pins;
    // A problem with the chip in the socket has been put to the user in the check's own box. Any
    // other stop (the link lost, the programmer held elsewhere or gone, a file missing) was shown
    // nowhere: the log says why, as after a run.
    if (ec::IsSocketProblem(pins)) {
      out.end = OneTouchOutcome::End::PinCheck;
      return out;
    }
    std::string detail;
    out.lastLineFlashes = ReportResult(pins, detail, counterText);
    out.end = OneTouchOutcome::End::Reported;
    out.errorSound = pins != ec::UserCancel;
    return out;
  }
  app.host->SetProgrammerState(1);
  // A chip that needs power for the whole run and did not get it would fail every step with a
  // misleading code: its power-on's failure is the run's.
  ErrorCode code = comm.PowerOnIfNeeded();

  std::string detail;
  if (pld) {
    if (code == ec::Ok) code = pld->RunOperations();
    detail = pld->FailureDetail(code);
  } else {
    CProgramModule& engine = *links_.engine;
    const SerialNumberSource sn = SerialNumberSourceOf(app.state->SnSettings);
    const bool serialNumbers = request.content.IncBox.Checked && sn != SerialNumberSource::Off;
    const bool plugin = sn == SerialNumberSource::Plugin;
    if (code == ec::Ok && serialNumbers) {
      engine.ChipNumber = ChipNumber;
      code = engine.CheckSNBeforeProgram();
      if (code == ec::Ok && plugin) LineMemoAddMessage(links_.log, kCategoryStatus, Msg(S_SN_OKBeforePro));
    }
    if (code == ec::Ok) code = engine.RunOperations(ChipNumber, false);
    // A chip programmed whose number could not be taken is not done: its number would be handed
    // out again.
    if (code == ec::Ok && serialNumbers) code = SerialNumberAfter(plugin);
    if (code == ec::Ok)
      for (const std::string& line : engine.SerialNumberLines()) LineMemoAddMessage(links_.log, kCategoryStatus, line);
    detail = engine.FailureDetail(code);
  }

  out.lastLineFlashes = ReportResult(code, detail, counterText);
  // Ended after a success or a cancel; a failure keeps the failed light on.
  app.host->SetProgrammerState(code == ec::Ok || code == ec::UserCancel ? 0 : 2);
  out.end = OneTouchOutcome::End::Reported;
  out.code = code;
  if (code == ec::Ok)
    BeepSuccess(comm, *app.host, request.content.SoundBox.Checked);
  else
    out.errorSound = code != ec::UserCancel;
  return out;
}

ErrorCode COneTouchRun::SerialNumberAfter(bool plugin) {
  CProgramModule& engine = *links_.engine;
  // Only a run that programmed the chip takes a number.
  std::string message;
  if (ErrorCode r = engine.WriteSNAfterProgram(message)) return r;
  const std::string line = engine.SnAfterProgramLine(plugin, message);
  if (!line.empty()) LineMemoAddMessage(links_.log, kCategoryStatus, line);
  return ec::Ok;
}

bool COneTouchRun::ReportResult(ErrorCode code, std::string& detail, std::string& counterText) {
  AppContext& app = links_.app;
  bool flashes = false;
  // The engine has already powered the chip off and said so when it could not; this is only the
  // belt to its braces. Nothing reaches a programmer held elsewhere or gone.
  if (!ProgrammerAwayText(links_.comm, code)) static_cast<void>(links_.comm.PowerOff(false));
  if (code == ec::Ok) {
    counterText = std::to_string(ChipNumber);
    links_.progress.SetProgress(links_.progress.MaxValue());
  } else if (const OneTouchResultLine* line = ResultLineFor(code)) {
    Log(ResultLineText(app, links_.comm, *line, detail), line->colour, line->flash);
    flashes = line->flash;
  } else if (code != ec::Ok) {
    // A failure the table does not list still says what went wrong, as the program dialog does.
    Log(ErrorCodeText(app, code), clRed, false);
  }
  MarkLinkLost(*app.host, code);

  if (code != ec::Ok && code != ec::Communication) {
    const std::string overcurrent = OvercurrentLine(app);
    if (!overcurrent.empty()) {
      Log(overcurrent, clRed, true);
      flashes = true;
    }
  }
  detail.clear();
  return flashes;
}

}  // namespace fb
