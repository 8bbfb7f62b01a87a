#pragma once
// CReadRun, one press of the read/blank/verify dialog's button: it reads the chip into the data
// buffer, blank-checks it or compares it with the buffer, zone 0's code range first, then the
// parameter boxes, through the device link step by step (no operation engine). Every failure is
// shown in the dialog's status line when the run ends and sets the failed light; a blank check or
// verify that runs to the end hands its report to the dialog before the run ends.
//
// The dialog builds one run when it is created and keeps it (ranges, verdicts and difference
// lists live on between presses). GUI thread only; the link pumps the window per block, so a
// second press must not start while one runs (Run refuses it).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/common/zone_data.h"
#include "fusebay/operations/code_range.h"
#include "fusebay/link/range_types.h"
#include "fusebay/operations/chip_power.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/operations/read_setup.h"

namespace fb {

class CBasicComm;
class CBasicInfo;
class CStagedRead;

// What the dialog copies into the run at each press.
struct ReadSettings {
  ReadMode Mode = ReadMode::Read;
  bool CheckId = false;     // ckbVerifyChipID, ticked and shown: the chip's ID is read first
  bool OverResult = false;  // ckbOverResult: blank check and verify run to the end and report
  bool Sound = false;       // ckbSound
  TContentBox CodeBox;      // ckbCode: the code range of zone 0
  // ckbParameter1 .. ckbParameter4; Checked means ticked and shown.
  std::array<TContentBox, kParameterBoxCount> ParameterBoxes;
  std::string BeginText, EndText;  // edBgnAdr, edEndAdr: hexadecimal, empty = 0
};

// What the run borrows; everything must outlive it.
struct ReadRunLinks {
  AppContext& app;     // state, host (status light, speaker), prompt, clock, pump
  CBasicComm& comm;    // the device link; its Chip() is the current chip record
  IZoneData& buffer;   // the main window's data buffer
  IStatusLine& hintBar;
  IProgress* progressBar = nullptr;  // may be null
  // Shows a finished report and returns when the user has closed it. May be null.
  std::function<void(ReadMode mode, const std::vector<std::string>& lines)> showReport;
};

struct ReadOutcome {
  // Nothing was done: an address edit holds no number (the user was told) or a run is under way.
  bool refused = false;
  ErrorCode code = ec::Ok;
  // The dialog gives the error sound a moment later (every failure but a cancellation).
  bool errorSound = false;
};

class CReadRun {
 public:
  explicit CReadRun(const ReadRunLinks& links);
  CReadRun(const CReadRun&) = delete;
  CReadRun& operator=(const CReadRun&) = delete;

  // One press: pin check, range, the power frame around the operation, the closing line (time
  // and success sound, or the failure) and the status light.
  ReadOutcome Run(const ReadSettings& settings);
  bool Running() const { return running_; }

  // --- kept between presses ---
  // The code range of the last press: byte offset in zone 0 and byte count.
  std::uint32_t RangeStart = 0;
  std::uint32_t RangeLength = 0;
  // The programmer's own verdicts: download verification of zone 0, MAC check of zone 3.
  bool CodeVerifyPassed = true;
  bool ConfigVerifyPassed = true;
  // Differences of the last blank check (zones 0 to 2) and verify (zones 0 to 3).
  std::array<tgBlankResult, 3> BlankList{};
  std::array<tgVerifyResult, kZoneCount> VerifyList{};

  // The progress bar's total for the settings of the last press.
  std::int32_t GetProgressTotal() const;

 private:
  const CBasicInfo& Chip() const;
  IProgress& Bar();
  bool GetAddressRange();
  // The code range of the two address edits; none when one holds no hexadecimal number.
  std::optional<CodeRange> CodeRange0() const;
  ErrorCode RunOperation();
  ErrorCode WithForcedPower(ErrorCode (CReadRun::*operation)());
  ErrorCode CheckChipId();
  ErrorCode ReadChip();
  ErrorCode ReadParameter(int box, CStagedRead& staged);
  ErrorCode BlankCheckChip();
  ErrorCode BlankCheckParameter(int box);
  ErrorCode VerifyChip();
  ErrorCode VerifyParameter(int box);
  ErrorCode DownloadVerify();
  void ShowReport(ErrorCode result);
  ErrorCode EndPowerFrame();

  // Shown failures: the reporter's line, a difference line (red), or the buffer's refusal.
  ErrorCode Fail(ErrorCode code, const std::string& detail = {});
  // A failure after the operation itself ended well (a power-off): shown below its closing line.
  ErrorCode FailAfterDone(ErrorCode code);
  ErrorCode Difference(ErrorCode code, const std::string& text);
  ErrorCode NotStored();
  // A failure the steps left unshown.
  ErrorCode ReportUnshown(ErrorCode code);
  // A chip power-off inside a step; a failure is shown.
  ErrorCode Off();
  // A DS2460's secret in use whose MAC did not match, in the words of the run's line.
  std::string MacArea();
  bool CodeSelected() const;
  // 0 when the press's settings read, check or compare something; else why the run cannot.
  ErrorCode Refusal();
  // The press's code range is run as typed (not a download verify, which compares zone 0 whole).
  bool RangeMatters() const;
  bool Stop() const { return !settings_.OverResult; }
  std::uint32_t ZoneBase(int zone) const;
  std::uint32_t ZoneSize(int zone) const;
  void AddStep(std::int64_t amount);
  void Status(int category, const std::string& text, bool edit);

  ReadRunLinks links_;
  CChipPower power_;
  ReadSettings settings_;
  bool running_ = false;
  // The run's failure is already in the status line.
  bool reported_ = false;
  // The verify found a difference (a failed MAC check counts).
  bool differencesFound_ = false;
  // How long this press's report stayed open, which the run's time leaves out.
  std::uint64_t reportMs_ = 0;
  // The line that says the press's range was cut at the chip's end; empty when it was not.
  std::string rangeCut_;
  std::unique_ptr<IProgress> nullBar_;
};

}  // namespace fb
