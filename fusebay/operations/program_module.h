#pragma once
// CProgramModule, the operation engine of every chip that is not a PLD/GAL: it runs one chip's
// operation list (read ID, erase, blank check, program, verify, unprotect, protect) through the
// device link, takes the data to write or compare from the data buffer, and reports progress and
// step lines through the sinks its dialog lends it. It never shows an error: every call returns
// 0 or the first error code, and the dialog reports it.
//
// The dialog builds one engine when it is shown and keeps it until it closes. For each chip:
// SetSettings (or SetContentBoxes / SetAdrEdits / Operations), optionally CheckSNBeforeProgram,
// RunOperations, optionally WriteSNAfterProgram. GUI thread only; the link pumps the window per
// block, so a second run must not start while one runs (RunOperations refuses it).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/link_host.h"
#include "fusebay/common/operation_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/chip_capabilities.h"
#include "fusebay/link/range_types.h"
#include "fusebay/operations/chip_power.h"
#include "fusebay/operations/code_range.h"
#include "fusebay/operations/failure_detail.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/operations/serial_number_hooks.h"
#include "fusebay/operations/verify_scope.h"

namespace fb {

class CStagedRead;

class CBasicComm;
class CBasicInfo;
class CZoneBuffer;

// An operation list with no operation.
inline OperationCodes EmptyOperationList() {
  OperationCodes list{};
  list.fill(kOperationListEnd);
  return list;
}

// What the dialog copies into the engine before each chip.
struct ProgramSettings {
  TContentBox CodeBox;                        // ckbCode: the code range of zone 0
  std::array<TContentBox, 4> ParameterBoxes;  // ckbParameter1 .. ckbParameter4
  TContentBox IncBox;                         // ckbINC, carried only
  TContentBox SoundBox;                       // ckbSound, carried only
  std::string BeginText, EndText;             // edBgnAdr, edEndAdr: hexadecimal, empty = 0
  OperationCodes Operations = EmptyOperationList();
  int ChipNumber = 1;  // 1-based count of the chip in the dialog's production run
};

// The LPC900 family's own frames, which the LPC900 tools provide. A routine that is not bound
// fails with 0x91001.
struct Lpc900Frames {
  // The device ID as "XX XX XX " text; 0, 0x9100B for an unknown ID, or a frame error.
  std::function<ErrorCode(std::string& idText)> ReadId;
  // The chip's global CRC / one sector's CRC, most significant byte first.
  std::function<ErrorCode(std::array<std::uint8_t, 4>& crc)> ReadGlobalCrc;
  std::function<ErrorCode(int sector, std::array<std::uint8_t, 4>& crc)> ReadSectorCrc;
};

// What the engine borrows; everything must outlive it. An aggregate: with designated
// initializers name every field (-Wextra warns of a missing one), or assign them one by one.
struct ProgramModuleLinks {
  AppContext& app;      // main-window state, clock, message pump
  CBasicComm& comm;     // the device link; its Chip() is the current chip record
  CZoneBuffer& buffer;  // the main window's data buffer
  ILinkHost& host;      // runs the erase on the erase worker and waits for it
  IStatusLine* hintBar = nullptr;    // may be null
  IProgress* progressBar = nullptr;  // may be null (progress then goes nowhere)
  IOperationLog* logMemo = nullptr;  // may be null
  // 1: the link reports contact problems by code without asking (the batch wizard); 0: it asks.
  int mode = 0;
  ISerialNumberHooks* serialNumbers = nullptr;  // null: no serial numbers
  Lpc900Frames lpc900;
};

class CProgramModule {
 public:
  explicit CProgramModule(const ProgramModuleLinks& links);
  // Puts the link's silent mode back.
  ~CProgramModule();
  CProgramModule(const CProgramModule&) = delete;
  CProgramModule& operator=(const CProgramModule&) = delete;

  // --- set-up before each chip ---
  // Boxes, edits, operation list and chip number at once.
  void SetSettings(const ProgramSettings& settings);
  void SetContentBoxes(const TContentBox& code, const TContentBox& parameter1,
                       const TContentBox& parameter2, const TContentBox& parameter3,
                       const TContentBox& parameter4, const TContentBox& inc,
                       const TContentBox& sound);
  void SetAdrEdits(const std::string& beginText, const std::string& endText);
  // The operation list of the next run (the main window's list, copied as it is).
  OperationCodes Operations = EmptyOperationList();
  // Set by RunOperations; set it before CheckSNBeforeProgram.
  int ChipNumber = 1;

  // --- a run ---
  // Runs the operation list, then the after-list phase of the parameter boxes (not with
  // noTail). The buffer is read-only afterwards. 0 or the first error code. Whatever its end, the
  // chip is left powered off; a power-off refused or lost at the end is 0x91005.
  ErrorCode RunOperations(int chipNumber, bool noTail = false);
  // What refuses the run of the present settings before its first step, known without the chip:
  // an address edit without a number, a Program with nothing to write, a Read or Blank with
  // nothing to read or check, a Verify before any Program with nothing to compare; and, for the
  // run a person starts (the dialogs and the batch wizard ask it before the chip is asked
  // anything), a list without a step. 0 when the run may go ahead. RunOperations refuses all but
  // the last itself: a list without a step runs the frame around the steps.
  ErrorCode RunRefusal();
  // The first part of every run: code range, progress maximum, zone slots of the link,
  // difference lists, calibration bytes of the chips that have them.
  ErrorCode PrepareOperations();
  bool Running() const { return running_; }

  // --- the frame of a run: the power and algorithm steps a dialog asks for around a run ---
  // The pin-contact check, the chip's algorithm in the programmer, and the power held for the
  // whole run by chips that keep it (NoPowerOnInProcedure). 0 or the first failure; after a
  // failed power-on the chip is powered off again (EndRun).
  ErrorCode BeginRun();
  // The forced power-on of a chip powered once per run (PowerOnlyOneTime), which the automatic
  // mode sends before BeginRun; 0 at once for other chips. After a failure the chip is powered
  // off again.
  ErrorCode PowerOnForRun();
  // After a run, whatever its end: the power-off of what the frame holds (the power of chips that
  // keep it for the run, and a chip powered once per run). 0, or 0x91005 when the chip may still
  // be powered.
  ErrorCode EndRun();
  // The automatic mode's look into the socket: power on, read the ID, power off (the next chip
  // goes into a socket without power). 0 for a chip whose ID matches, 0x9100B when none answers
  // with its ID, 0x91005 when the power-off failed, else the failure.
  ErrorCode PollSocket();

  // The chip ID text of this run's Read ID (also when it did not match), empty when no ID was
  // read; the error detail.
  std::string IdText;
  // The detail the run's failure code is reported with: for a verify that found a difference,
  // where it is; otherwise the chip ID read.
  std::string FailureDetail(ErrorCode code) const {
    // A serial-number step's own reason (none from a plug-in, which tells its own).
    if (code == ec::SnBeforeProgram || code == ec::SnAfterProgram) return snFailure_;
    return FailureDetailOf(code, verifyArea_, IdText);
  }

  // --- serial numbers, called by the dialogs around RunOperations ---
  // With a plug-in: its bytes for ChipNumber into the buffer; 0x91021 when it refuses.
  ErrorCode CheckSNBeforeProgram();
  // Only after a run that succeeded and programmed the chip (otherwise 0 and nothing done):
  // with a plug-in, tells it (message: its text; 0x91022 when it fails); else advances the
  // buffer's serial-number area and saves it (the save's code when that fails). With the
  // serial-number box ticked, a run's Program step first keeps the number after this chip's on
  // disk; a run that fails after that skips the chip's number (it may be on the chip).
  ErrorCode WriteSNAfterProgram(std::string& message);
  // What to tell after WriteSNAfterProgram succeeded: with a plug-in its message (S_SN_OKAfterPro
  // when it left none), else S_SN_OKINCDefaultAlgo. Empty when the last run did not program the
  // chip: the step did nothing then, and success is not to be claimed.
  std::string SnAfterProgramLine(bool plugin, const std::string& message) const;
  // When the user starts a run that programs (after RunRefusal, before anything goes to the chip):
  // the number the chip is to get is put where the window shows it, and the window repaints.
  // HCS301's counter follows its file where another copy counted on; so do built-in numbers with
  // the serial-number box ticked. A plug-in's number comes with CheckSNBeforeProgram.
  void ShowNextSerialNumber();
  // After a run that programmed its chip and whose serial-number step succeeded: the lines that
  // name the serial number the chip got (HCS301's counter, the built-in area, a plug-in's bytes),
  // and say so where it was not counted (the box unticked). Empty when the chip got none.
  std::vector<std::string> SerialNumberLines() const;

  // --- what the last run left ---
  std::uint32_t StartOffset() const { return startOffset_; }
  std::uint32_t Length() const { return length_; }
  bool ProgramRan() const { return programRan_; }
  bool VerifyRan() const { return verifyRan_; }
  // The Program step of the present settings writes (part of) the built-in serial-number area.
  bool SerialAreaWritten() const;
  const std::string& TimeText() const { return timeText_; }
  const tgBlankResult& BlankDiffs(int zone) const { return blankDiffs_[static_cast<std::size_t>(zone)]; }
  const tgVerifyResult& VerifyDiffs(int zone) const { return verifyDiffs_[static_cast<std::size_t>(zone)]; }

  // --- the steps; RunOperations and PrepareOperations call them ---
  ErrorCode ReadID();
  ErrorCode ProgramZero();
  ErrorCode Erase();
  ErrorCode Read();
  ErrorCode Blank();
  ErrorCode Program();
  ErrorCode Verify();
  ErrorCode UnProtect();
  ErrorCode Protect();
  // Box index 0..3 = ParameterBox1 .. ParameterBox4.
  ErrorCode ProgramParameter(int box);
  ErrorCode ProgramParameters(int phase);
  ErrorCode BlankParameter(int box);
  ErrorCode VerifyZone(int box);
  ErrorCode VerifyParameter(int box);
  // LPC900 family: compares CRCs instead of bytes.
  ErrorCode VerifyByCRC();
  ErrorCode VerifyGlobalCRC();
  ErrorCode VerifySectorCRC(int sector);
  void BufferGlobalCRC(std::array<std::uint8_t, 4>& out);
  void BufferSectorCRC(int sector, std::array<std::uint8_t, 4>& out);
  // "P89V5xX2" family: the chip's own CRC read back after programming.
  ErrorCode CheckCRCAfterProgram(int zone, int index);
  ErrorCode ReadAvrCalibration();
  ErrorCode ReadPicCalibration();

 private:
  using Item = ParameterBoxItem;
  Item Decode(int box) const;
  const CBasicInfo& Chip() const;
  // False when an address edit holds no hexadecimal number.
  bool GetAdrRange();
  // The code box is ticked and the list has a step that reads, checks or writes the code range.
  bool ListUsesCodeRange() const;
  std::int32_t ProgressMaximum() const;
  void SetZoneRange(int zone);
  void ResetDifferenceLists();
  bool OneTimePower() const;
  ErrorCode PowerOn(bool force = false, const std::uint8_t* data = nullptr, int length = 0);
  // 0, or 0x91005 when the link could not power the chip off.
  ErrorCode PowerOff(bool force = false);
  // The operation list and the after-list phase; RunOperations powers the chip off after it.
  ErrorCode RunList(bool noTail);
  // The bytes of the buffer zone from offset; empty when the buffer cannot give them.
  bool CopyFromBuffer(int zone, std::uint32_t offset, std::uint32_t length,
                      std::vector<std::uint8_t>& out);
  // The same bytes in place, for the code range: a large chip's data is not copied. Null when
  // the range passes the zone's end. The run dialog is modal, so the buffer holds still meanwhile.
  const std::uint8_t* BufferBytes(int zone, std::uint32_t offset, std::uint32_t length) const;
  // ran: false for a code that is skipped.
  ErrorCode RunStep(std::uint32_t code, bool& ran);
  ErrorCode TimedStep(const std::function<ErrorCode()>& step);
  // A timed step, wrapped in forced power steps for chips powered once per step.
  ErrorCode OneTimeStep(ErrorCode (CProgramModule::*step)(), const std::vector<std::uint8_t>& powerData);
  ErrorCode ReadInto(int zone, std::uint32_t offset, std::uint32_t length, std::uint32_t base, CStagedRead& staged);
  // The code box is ticked and its range lies in zone 0 (a chip without a code zone has none).
  bool CodeSelected() const;
  // The bytes of zone 0 that programming the code range writes, and so those its verify compares:
  // the range, widened to whole blocks for a chip written in blocks.
  ZoneSpan WrittenCode() const;
  // Something is ticked that the Program step or the after-list phase writes to the chip: a box
  // whose write the chip's family leaves out (ZoneWriteSkipped) writes nothing.
  bool ProgramsAnything() const;
  // RunRefusal without the list that has no step.
  ErrorCode StepsRefusal();
  // What the Verify step of the present settings compares.
  VerifyScope VerifyStepScope();
  bool BoxWrites(const Item& item) const;
  ErrorCode AfterList();
  // The built-in number's reservation before the chip is written, and its skip after a failure.
  ErrorCode ReserveSerialNumber();
  // An HCS301 counting by its own counter with built-in serial numbers over its words: one
  // number would overwrite the other; 0x91034 before anything moves.
  ErrorCode NumberingClash();
  void SkipReservedNumber();
  // The built-in number the Program step of the present settings writes, as the dialogs show it;
  // empty when it writes none (a plug-in's bytes are not the built-in area's).
  std::string AreaNumberWritten();
  // The line naming the number an HCS301 got in this run (taken from the link); empty for none.
  std::string Hcs301GivenLine();
  void ShowBgnHint(int category, const std::string& text, bool flash = false);
  void ShowEndHint(int category, const std::string& text);
  // The end line of a verify that found a difference: lead, then the area, which is kept.
  void ShowVerifyDifference(const std::string& lead, const std::string& area);
  void Pump() const;
  IProgress& Bar();
  std::uint32_t ZoneBase(int zone) const;
  bool ListHasVerify(int firstIndex, int lastIndex) const;

  ProgramModuleLinks links_;
  TContentBox codeBox_;
  std::array<TContentBox, 4> parameterBoxes_;
  TContentBox incBox_, soundBox_;
  std::string beginText_, endText_;
  std::array<tgBlankResult, 3> blankDiffs_;
  std::array<tgVerifyResult, 4> verifyDiffs_;
  // Why the typed code range is refused, if it is (GetAdrRange), and the line a cut one shows.
  ErrorCode rangeRefusal_ = ec::Ok;
  std::string rangeCut_;
  std::uint32_t startOffset_ = 0;
  std::uint32_t length_ = 0;
  bool programRan_ = false;
  bool verifyRan_ = false;
  bool programming_ = false;
  bool crcShown_ = false;
  bool running_ = false;
  CChipPower power_;
  // The last run ended with 0 and had a Program step: what the serial number may follow.
  bool lastRunProgrammed_ = false;
  // This run's chip number is kept on disk as given; why the serial-number step failed.
  bool numberReserved_ = false;
  // The last run programmed the chip but left the serial-number area out: no number was counted.
  bool numberLeftOut_ = false;
  // The built-in number the last run's Program step wrote, as the dialogs show numbers; the line
  // naming HCS301's number the last run's chip got.
  std::string areaNumber_;
  std::string hcs301Line_;
  std::string snFailure_;
  std::uint32_t stepStart_ = 0, stepEnd_ = 0;
  std::string timeText_;
  // Where this run's verify found the chip different from the buffer (the zone, and the address
  // where it is known); empty when no verify failed.
  std::string verifyArea_;
  std::unique_ptr<IProgress> nullBar_;
};

// The elapsed time of a step as the operation dialogs show it: S_Time, then seconds with three
// decimals and "s" (1050 ms -> " 用时: 1.050s").
std::string TimeTextOf(std::uint32_t elapsedMs);

}  // namespace fb
