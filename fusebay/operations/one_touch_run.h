#pragma once
// The one-touch production run without its window: which operation boxes the chip shows and in
// which places, the list the ticked boxes make, and one chip's run with the report of its result
// in the operation log.
//
// A run drives the memory-chip engine the dialog owns: the pin check, the power the chip keeps
// for the whole run, the engine's list, the serial-number steps around it (the engine's own), the
// log lines, the counter and the status lights. GUI thread only; the engine lets the window
// process messages, so the caller must refuse a second run while one is under way.

#include <array>
#include <cstdint>
#include <string>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/main_state.h"
#include "base/messages.h"
#include "fusebay/common/operation_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/program_module.h"

namespace fb {

class CBasicComm;
class CBasicInfo;
class CProgramPLDModule;

// The operation boxes of the one-touch dialog.
enum class OneTouchBox : std::uint8_t { UnProtect, Erase, ReadId, Blank, Program, Verify, Protect, Inc, Secret };
inline constexpr int kOneTouchBoxCount = 9;

struct OneTouchBoxState {
  bool ticked = false;
  bool visible = false;
  int place = -1;  // 0, 1, 2 ... from the top; -1 for a box without a place
};

struct OneTouchBoxes {
  std::array<OneTouchBoxState, kOneTouchBoxCount> states;
  OneTouchBoxState& operator[](OneTouchBox b) { return states[static_cast<std::size_t>(b)]; }
  const OneTouchBoxState& operator[](OneTouchBox b) const { return states[static_cast<std::size_t>(b)]; }
  // Ticked and visible: what the run counts.
  bool Counts(OneTouchBox b) const { return (*this)[b].ticked && (*this)[b].visible; }
};

// Gives every box its visibility and place by what the chip offers (ticks are left alone).
void LayoutOperations(const CBasicInfo& chip, bool eraseBeforeId, SerialNumberSource sn, OneTouchBoxes& boxes);
// The run's list from the boxes that count; Program too may be left out.
OperationCodes ComposeOneTouchList(const OneTouchBoxes& boxes, bool eraseBeforeId);

// What a run reads from the dialog.
struct OneTouchRequest {
  OneTouchBoxes boxes;
  // The content boxes (ckbCode, ckbParameter1..4), ckbINC, ckbSound and the address edits; the
  // run writes the operation list and the chip number itself.
  ProgramSettings content;
  std::string counterText;  // edCNT
};

struct OneTouchOutcome {
  enum class End {
    Refused,   // the counter is not a number: nothing was sent (the user has been told)
    PinCheck,  // the pin check found a problem with the chip in the socket; its box told the user,
               // nothing is logged
    RunRefused,  // the ticked boxes do or check nothing: the log says why, nothing was sent
    Reported,  // the run went through and its result is in the log
  } end = End::Refused;
  ErrorCode code = ec::Ok;
  // The dialog sounds the error beep 400 ms later: every failure but a cancel.
  bool errorSound = false;
  // The report's last line flashes (the link's loss, over-current): the separator the dialog
  // adds after it must not steady it.
  bool lastLineFlashes = false;
};

// One line of the result report.
struct OneTouchResultLine {
  ErrorCode code;
  MsgId message;
  TColor colour;
  bool flash;
};
// The line a result gives in the log, null for a result without one (success, codes not listed).
const OneTouchResultLine* ResultLineFor(ErrorCode code);
// That line's text: the message with the ID read (detail) or the pins of the last check; for a lost
// link, why nothing reached the programmer where the link knows (held elsewhere, gone).
std::string ResultLineText(const AppContext& app, IFeedbackDevice& device, const OneTouchResultLine& line,
                           const std::string& detail);
// The over-current warning after a failed run ("...(1+2)."), empty when no supply tripped.
std::string OvercurrentLine(const AppContext& app);

struct OneTouchLinks {
  AppContext& app;
  CBasicComm& comm;
  CProgramModule* engine;  // memory chips
  IOperationLog& log;
  IProgress& progress;
  // PLD/GAL chips run this engine instead: no serial numbers, no detail text.
  CProgramPLDModule* pldEngine = nullptr;
};

class COneTouchRun {
 public:
  explicit COneTouchRun(const OneTouchLinks& links) : links_(links) {}

  // One chip. counterText (edCNT) becomes the chip's number after a success.
  OneTouchOutcome RunOnce(const OneTouchRequest& request, std::string& counterText);
  // The result's log lines, the counter after a success and the over-current lines after a
  // failure; detail (the chip ID read) is cleared. True when its last line flashes.
  bool ReportResult(ErrorCode code, std::string& detail, std::string& counterText);

  // The number of the chip of the current run (the counter + 1).
  int ChipNumber = 0;

 private:
  void Log(const std::string& text, TColor colour, bool flash);
  // The serial-number step after a successful run; its own result.
  ErrorCode SerialNumberAfter(bool plugin);

  OneTouchLinks links_;
};

}  // namespace fb
