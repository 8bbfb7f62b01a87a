/*
 * Turns result codes into what the user sees and hears: status lines, log lines, beeps, the link
 * light and the programmer's state. ErrorText words a code, and the reporting functions wrap it.
 * ShowErrorCode first asks ProgrammerAwayText whether the programmer was reached at all, and only
 * then powers the chip off and reports. It replaces the last status line, so ShowRunStopped first
 * gives it an empty one. Nothing is kept here between calls; the state lives behind the interfaces
 * passed in.
 */
#include "fusebay/link/feedback.h"

#include "base/messages.h"
#include "fusebay/link/option_text.h"

namespace fb {
namespace {

TColor CategoryColour(int category) { return category == kCategoryError ? clRed : clDefault; }

std::string LogPrefix(int category) {
  if (category == kCategorySuccess) return "Successful! ";
  if (category == kCategoryError) return "Error! ";
  return {};
}

// True for an empty text too, since no character speaks against it. "FF FF" passes; "1E FF" fails
// at its first character.
bool NothingRead(const std::string& idText) {
  for (char c : idText)
    if (c != 'F' && c != 'f' && c != ' ') return false;
  return true;
}

// The line of a reported code, without its category word.
std::string ErrorText(const AppContext& app, ErrorCode code, const std::string& detail,
                      const std::string& expectedId = {}) {
  if (code == ec::PoorContact)
    return " " + Msg(S_elContact1) + app.options->PinCheckState.PinCheckText + Msg(S_elContact2);
  if (code == ec::NothingToProgram) return " " + Txt(T_NothingToProgram);
  if (code == ec::NothingToVerify) return " " + Txt(T_NothingToVerify);
  if (code == ec::NotReadBack) return " " + Txt(T_NotReadBack);
  if (code == ec::NothingToBlank) return " " + Txt(T_NothingToBlank);
  if (code == ec::NotBlankChecked) return " " + Txt(T_NotBlankChecked);
  if (code == ec::NothingToRead) return " " + Txt(T_NothingToRead);
  if (code == ec::NothingToRun) return " " + Txt(T_NothingToRun);
  // A NAND flash's range lies in the window the user chose, whose ends are not the chip's.
  const bool window = app.options && app.options->ChipOptions.NandWindowed;
  if (code == ec::RangePastEnd) return " " + Txt(window ? T_RangePastWindowEnd : T_RangePastEnd);
  if (code == ec::RangeBeforeBegin) return " " + Txt(window ? T_RangeBeforeWindow : T_RangeBeforeBegin);
  if (code == ec::StartRefused) return " " + Txt(T_RunStartRefused);
  if (code == ec::NoSecretInUse) return " " + Txt(T_NoSecretInUse);
  if (code == ec::Hcs301SerialMissing) return " " + Txt(T_Hcs301SerialMissing);
  if (code == ec::Hcs301NumberingClash) return " " + Txt(T_Hcs301NumberingClash);
  if (code == ec::Hcs301CounterNotKept) return " " + Txt(T_Hcs301CounterNotKept, {app.options->Hcs301NotKept});
  if (code == ec::SecurityNotAsked) return " " + Txt(T_PldSecurityNotAsked);
  // Every code without a line of its own above takes its message from the reporter's table. The
  // leading blank sets the text off from the category word that CategoryLine puts before it.
  std::string text = " " + Msg(ReporterMessage(code));
  if (code == ec::Verify) text += "(" + detail + ").";
  // The ID read against the one the chip should have; a refusal at power-on reads none.
  if (code == ec::ChipId) text += IdMismatchDetail(detail, expectedId);
  return text + SerialNumberReason(code, detail);
}

}  // namespace

std::string SerialNumberReason(ErrorCode code, const std::string& detail) {
  if ((code != ec::SnBeforeProgram && code != ec::SnAfterProgram) || detail.empty()) return {};
  return "(" + detail + ").";
}

std::string ErrorCodeText(const AppContext& app, ErrorCode code) {
  // The blank ErrorText puts in front is meant for the status line, so it is trimmed for callers
  // that place the text elsewhere.
  return std::string(TrimBlanks(ErrorText(app, code, "")));
}

void SpeakerBeep(ILinkHost& host) { host.Beep(kSpeakerHz, kSpeakerMs); }

void BeepSuccess(IFeedbackDevice& device, ILinkHost& host, bool soundOn) {
  if (!soundOn) return;
  // The small model has no buzzer; the computer plays the same tone whatever its system.
  if (device.CurrentModelCode() == kModelTinyvar)
    SpeakerBeep(host);
  else
    device.Buzz(100, 50);
}

void BeepError(IFeedbackDevice& device, bool soundOn) {
  if (soundOn) device.Buzz(50, 100);
}

std::string CategoryLine(int category, const std::string& text) {
  // Indexed by category, so the order has to follow MessageCategory: operation, status, success,
  // error.
  static constexpr MsgId kWords[] = {S_HintBar_Operation, S_HintBar_Status, S_HintBar_Success,
                                     S_HintBar_Ero};
  // Keeps the index within the four words; a category of 4 or -1 returns the text with no word and
  // no bar.
  if (category < kCategoryOperation || category > kCategoryError) return text;
  return Msg(kWords[category]) + "|" + text;
}

void HintBarAddMessage(IStatusLine& bar, int category, const std::string& text) {
  bar.AddString(CategoryLine(category, text), CategoryColour(category));
}

void HintBarEditMessage(IStatusLine& bar, int category, const std::string& text) {
  bar.EditString(CategoryLine(category, text), CategoryColour(category));
}

void LineMemoAddMessage(IOperationLog& log, int category, const std::string& text) {
  log.AppendAString(LogPrefix(category) + text, clBlack, true);
}

void LineMemoAddResult(IOperationLog& log, int category, const std::string& text) {
  log.AppendAString(LogPrefix(category) + text, kResultColour, false);
}

void MarkLinkLost(ILinkHost& host, ErrorCode code) {
  if (code == ec::Communication) host.SetLinkStatus(false);
}

// The holder is asked for first, so a programmer another program has open is reported as in use
// even if ProgrammerGone would be true as well.
std::optional<std::string> ProgrammerAwayText(IFeedbackDevice& device, ErrorCode code) {
  if (code != ec::Communication) return std::nullopt;
  // Another program has it, and the line says which.
  if (auto holder = device.BusyHolder()) return ProgrammerInUseText(*holder, device.OwnHolderName());
  // The one in use went, and the one still attached is not it.
  if (device.ProgrammerGone()) return Txt(T_ProgrammerGone);
  return std::nullopt;
}

std::string LinkFailureText(const AppContext& app, IFeedbackDevice& device, ErrorCode code) {
  // value_or takes a finished argument, so the code's own line is built even when the away text is
  // the one returned.
  return ProgrammerAwayText(device, code).value_or(ErrorCodeText(app, code));
}

void ShowErrorCode(const AppContext& app, IFeedbackDevice& device, IStatusLine& bar,
                   ErrorCode code, const std::string& detail) {
  if (auto away = ProgrammerAwayText(device, code)) {
    // Nothing reached the programmer: no power-off to try, nothing more to say.
    HintBarEditMessage(bar, kCategoryError, " " + *away);
    MarkLinkLost(*app.host, code);
    return;
  }
  // The power-off is tried before anything is shown, but its result is held back so that the
  // failure that brought us here is reported first. It also comes ahead of the pin check that
  // SocketEmpty may make.
  const ErrorCode off = device.PowerOff(false);
  // A chip left powered is said after the failure itself; with the link lost it goes unsaid.
  const bool sayPowered = off && code != ec::Communication && off != ec::Communication;

  // A cancel is shown as a status, not an error, and returns before the programmer is marked
  // failed or its over-current state is asked for.
  if (code == ec::UserCancel) {
    HintBarEditMessage(bar, kCategoryStatus, " " + Msg(S_elUserCancel));
    if (sayPowered) HintBarAddMessage(bar, kCategoryError, ErrorText(app, off, ""));
    return;
  }
  // No ID, or one of all ones, may be an empty socket: then the pin check's own message says so.
  if (code == ec::ChipId && NothingRead(detail) && device.SocketEmpty())
    HintBarEditMessage(bar, kCategoryError, ErrorText(app, ec::NoChip, ""));
  else
    HintBarEditMessage(bar, kCategoryError, ErrorText(app, code, detail, device.ExpectedIdText()));
  // Added as a new line, not edited in, so that the failure above it stays readable.
  if (sayPowered) HintBarAddMessage(bar, kCategoryError, ErrorText(app, off, ""));
  // With Ok the chip has been powered off and the line replaced, but the link light and the
  // programmer's state stay as they were.
  if (code == ec::Ok) return;
  MarkLinkLost(*app.host, code);

  app.host->SetProgrammerState(2);
  // With the link lost the over-current state is not queried, and the last line is not set
  // flashing.
  if (code == ec::Communication) return;

  static constexpr const char* kSupplies[] = {"", "(1).", "(2).", "(1+2)."};
  // The mask leaves 0 to 3, which keeps the index inside kSupplies: 2 gives "(2)." and 3 gives
  // "(1+2).", while 0 adds no line.
  const int state = app.host->GetOvercurrentState() & 3;
  if (state != 0) {
    const MsgId text = app.options->ModelFlags.OvercurrentTextAlt ? S_elOvercurrent2 : S_elOvercurrent1;
    HintBarAddMessage(bar, kCategoryError, " " + Msg(text) + kSupplies[state]);
  }
  // Called after the last line has been added, so the flash falls on the over-current line when
  // there is one.
  bar.LastLineFlash(true);
}

void ShowRunStopped(const AppContext& app, IFeedbackDevice& device, IStatusLine& bar, ErrorCode code,
                    const std::string& detail) {
  bar.ClearExceptFirst();
  // ShowErrorCode edits the last line. Without this empty one it would overwrite the first line,
  // which the clear has just kept.
  bar.AddString("");
  ShowErrorCode(app, device, bar, code, detail);
}

void ShowRunRefused(const AppContext& app, IStatusLine& bar, ErrorCode code) {
  bar.ClearExceptFirst();
  // Added, not edited, because after the clear the last line is the first one, which has to stay.
  HintBarAddMessage(bar, kCategoryError, ErrorText(app, code, ""));
  app.host->SetProgrammerState(2);
}

bool ShowPinCheckStop(const AppContext& app, IFeedbackDevice& device, IStatusLine& bar, ErrorCode code) {
  // False tells the caller that nothing was written here, neither to the status line nor to the
  // programmer's state.
  if (ec::IsSocketProblem(code)) return false;
  ShowRunStopped(app, device, bar, code);
  return true;
}

}  // namespace fb
