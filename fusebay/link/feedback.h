#pragma once
// Operation feedback: the success and error sounds, status-line and log messages with their
// category word, and the error reporter that turns a result code into the user's error line.

#include <cstdint>
#include <optional>
#include <string>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/sinks.h"

namespace fb {

// What the feedback needs of the device link; CBasicComm implements it.
class IFeedbackDevice {
 public:
  virtual ~IFeedbackDevice() = default;
  // Powers the chip off; force 1 also for a chip that stays powered for a whole run.
  virtual ErrorCode PowerOff(bool force) = 0;
  // The programmer's buzzer with its two timing parameters; true when the programmer accepted.
  virtual bool Buzz(int a, int b) = 0;
  // The attached model (1, 2, 4, 8, 16); 8 is the small model without a buzzer of its own.
  virtual std::uint8_t CurrentModelCode() const = 0;
  // The current chip's ID as the catalogue writes it ("" when it has none).
  virtual std::string ExpectedIdText() const = 0;
  // True only when a pin check finds the socket empty; false when a chip is there or it cannot tell.
  virtual bool SocketEmpty() = 0;
  // The program that held the programmer when it last could not be opened ("" when it cannot be
  // told); nullopt when that was not why.
  virtual std::optional<std::string> BusyHolder() { return std::nullopt; }
  // The programmer in use was gone when it was last opened again, and no other was taken.
  virtual bool ProgrammerGone() { return false; }
  // The name this program's own locks carry: a holder of that name is another copy of it.
  virtual std::string OwnHolderName() { return {}; }
};

enum MessageCategory : int {
  kCategoryOperation = 0,
  kCategoryStatus = 1,
  kCategorySuccess = 2,
  kCategoryError = 3,
};

inline constexpr std::uint8_t kModelTinyvar = 8;
inline constexpr int kSpeakerHz = 350;
inline constexpr int kSpeakerMs = 200;
inline constexpr TColor kResultColour = 0x4A6D0C;

// The computer's speaker: 350 Hz for 200 ms.
void SpeakerBeep(ILinkHost& host);
// The small model sounds on the computer, every other model on its own buzzer.
void BeepSuccess(IFeedbackDevice& device, ILinkHost& host, bool soundOn);
// Always the programmer's buzzer.
void BeepError(IFeedbackDevice& device, bool soundOn);

// "category|text"; red for errors, the bar's default colour otherwise. A category outside 0..3
// gives the text alone.
std::string CategoryLine(int category, const std::string& text);
void HintBarAddMessage(IStatusLine& bar, int category, const std::string& text);
void HintBarEditMessage(IStatusLine& bar, int category, const std::string& text);

// Log lines prefixed "Successful! " or "Error! " by category: a blinking black message line, or a
// steady result line.
void LineMemoAddMessage(IOperationLog& log, int category, const std::string& text);
void LineMemoAddResult(IOperationLog& log, int category, const std::string& text);

// The line the error reporter gives a code (without its category word), for the logs that report
// codes outside their own tables.
std::string ErrorCodeText(const AppContext& app, ErrorCode code);

// A result that says the link is lost turns the link light red; any other leaves it. Every window
// that runs the device marks its results so.
void MarkLinkLost(ILinkHost& host, ErrorCode code);

// Why a result never reached the programmer, where the link knows: another program holds it (the
// line names which), or the one in use went and no other was taken in its place. nullopt for any
// other result. Every window that reports a lost link gives this line where it has one.
std::optional<std::string> ProgrammerAwayText(IFeedbackDevice& device, ErrorCode code);

// The line of a result that never reached the programmer: ProgrammerAwayText where the link knows
// why, else the code's own line.
std::string LinkFailureText(const AppContext& app, IFeedbackDevice& device, ErrorCode code);

// What follows a serial-number step's failure line: its reason ("(file: cause)."), which the run's
// detail carries; empty for other codes or without one.
std::string SerialNumberReason(ErrorCode code, const std::string& detail);

// The error reporter: powers the chip off, replaces the last status line with the code's
// message, marks the programmer failed and reports an over-current. detail is shown only for
// verify, ID and serial-number errors.
void ShowErrorCode(const AppContext& app, IFeedbackDevice& device, IStatusLine& bar,
                   ErrorCode code, const std::string& detail = {});

// A run stopped before it began: the last run's lines go and the reason takes their place.
void ShowRunStopped(const AppContext& app, IFeedbackDevice& device, IStatusLine& bar, ErrorCode code,
                    const std::string& detail = {});

// A run refused for what it was asked before anything reached the chip: the last run's lines go,
// the reason takes their place and the programmer is marked failed. No power-off is sent, for
// nothing was powered.
void ShowRunRefused(const AppContext& app, IStatusLine& bar, ErrorCode code);

// After a pin check that stopped a run. A problem with the chip in the socket has been put to the
// user in the check's own box and changes nothing more; any other stop (the link lost, the
// programmer held by another program, a file missing) was shown nowhere, so the status line says
// why, as ShowRunStopped does. True when the status line said it.
bool ShowPinCheckStop(const AppContext& app, IFeedbackDevice& device, IStatusLine& bar, ErrorCode code);

}  // namespace fb
