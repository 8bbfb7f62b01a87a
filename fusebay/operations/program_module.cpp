// The engine's set-up, the preparation of a run and the sequencer of the operation list.

#include "fusebay/operations/program_module.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/option_text.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/link/zone_exceptions.h"
#include "fusebay/operations/chip_power.h"
#include "fusebay/operations/code_range.h"
#include "fusebay/operations/content_scope.h"
#include "fusebay/operations/null_progress.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/running_scope.h"
#include "fusebay/operations/step_stop.h"

namespace fb {
std::string TimeTextOf(std::uint32_t elapsedMs) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%u.%03us", elapsedMs / 1000, elapsedMs % 1000);
  return Msg(S_Time) + digits;
}

CProgramModule::CProgramModule(const ProgramModuleLinks& links)
    : links_(links), power_(links.comm), nullBar_(std::make_unique<NullProgress>()) {
  links_.comm.SetSilentMode(links_.mode == 1);
  ResetDifferenceLists();
}

CProgramModule::~CProgramModule() { links_.comm.SetSilentMode(false); }

// --- set-up ------------------------------------------------------------------------------------

void CProgramModule::SetSettings(const ProgramSettings& s) {
  SetContentBoxes(s.CodeBox, s.ParameterBoxes[0], s.ParameterBoxes[1], s.ParameterBoxes[2],
                  s.ParameterBoxes[3], s.IncBox, s.SoundBox);
  SetAdrEdits(s.BeginText, s.EndText);
  Operations = s.Operations;
  ChipNumber = s.ChipNumber;
}

void CProgramModule::SetContentBoxes(const TContentBox& code, const TContentBox& parameter1,
                                     const TContentBox& parameter2, const TContentBox& parameter3,
                                     const TContentBox& parameter4, const TContentBox& inc,
                                     const TContentBox& sound) {
  codeBox_ = code;
  parameterBoxes_ = {parameter1, parameter2, parameter3, parameter4};
  incBox_ = inc;
  soundBox_ = sound;
}

void CProgramModule::SetAdrEdits(const std::string& beginText, const std::string& endText) {
  beginText_ = beginText;
  endText_ = endText;
}

// --- small services ----------------------------------------------------------------------------

const CBasicInfo& CProgramModule::Chip() const { return links_.comm.Chip(); }

IProgress& CProgramModule::Bar() { return links_.progressBar ? *links_.progressBar : *nullBar_; }

void CProgramModule::Pump() const { links_.app.Pump(); }

std::uint32_t CProgramModule::ZoneBase(int zone) const {
  return static_cast<std::uint32_t>(ZoneByteBase(Chip().Zone[static_cast<std::size_t>(zone)]));
}

bool CProgramModule::OneTimePower() const { return links_.app.state->ChipOptions.PowerOnlyOneTime; }

ErrorCode CProgramModule::PowerOn(bool force, const std::uint8_t* data, int length) {
  return power_.On(force, data, length);
}

ErrorCode CProgramModule::PowerOff(bool force) { return power_.Off(force); }

bool CProgramModule::CopyFromBuffer(int zone, std::uint32_t offset, std::uint32_t length,
                                    std::vector<std::uint8_t>& out) {
  out.assign(length, 0);
  return length == 0 || links_.buffer.GetData(zone, offset, length, out.data());
}

const std::uint8_t* CProgramModule::BufferBytes(int zone, std::uint32_t offset, std::uint32_t length) const {
  const std::span<const std::uint8_t> bytes = links_.buffer.ZoneBytes(zone);
  if (offset > bytes.size() || length > bytes.size() - offset || bytes.empty()) return nullptr;
  return bytes.data() + offset;
}

bool CProgramModule::ListHasVerify(int firstIndex, int lastIndex) const {
  for (int i = firstIndex; i <= lastIndex && i < kOperationListSize; ++i)
    if (Operations[static_cast<std::size_t>(i)] == opVerify) return true;
  return false;
}

CProgramModule::Item CProgramModule::Decode(int box) const {
  return DecodeParameterBox(parameterBoxes_[static_cast<std::size_t>(box)], box);
}

// --- step lines --------------------------------------------------------------------------------

void CProgramModule::ShowBgnHint(int category, const std::string& text, bool flash) {
  if (links_.hintBar) {
    HintBarAddMessage(*links_.hintBar, category, text);
    links_.hintBar->LastLineFlash(flash);
  } else if (links_.logMemo) {
    LineMemoAddMessage(*links_.logMemo, category, text);
  }
}

void CProgramModule::ShowEndHint(int category, const std::string& text) {
  if (links_.hintBar)
    HintBarEditMessage(*links_.hintBar, category, text);
  else if (links_.logMemo)
    LineMemoAddResult(*links_.logMemo, category, std::string(TrimBlanks(text)));
}

void CProgramModule::ShowVerifyDifference(const std::string& lead, const std::string& area) {
  verifyArea_ = area;
  ShowEndHint(kCategoryError, lead + area);
}

// --- preparation -------------------------------------------------------------------------------

bool CProgramModule::GetAdrRange() {
  const std::optional<CodeRange> range =
      CodeRangeOf(Chip().Zone[0], ZoneEndsOf(links_.app.options->ChipOptions), beginText_, endText_);
  if (!range) return false;
  startOffset_ = range->start;
  length_ = range->length;
  rangeRefusal_ = RangeRefusal(*range);
  rangeCut_ = RangeCutText(*range);
  return true;
}

bool CProgramModule::ListUsesCodeRange() const {
  if (!codeBox_.Checked) return false;
  for (std::uint32_t code : Operations) {
    if (code == kOperationListEnd) break;
    if (code == opRead || code == opBlank || code == opProgram || code == opVerify) return true;
  }
  return false;
}

std::int32_t CProgramModule::ProgressMaximum() const {
  const CBasicInfo& chip = Chip();
  auto size = [&](int k) { return static_cast<std::uint64_t>(std::max(chip.Zone[static_cast<std::size_t>(k)].Size, 0)); };
  std::uint64_t total = codeBox_.Checked ? WrittenCode().length : 0;
  if (parameterBoxes_[0].Checked && parameterBoxes_[0].Tag == kTagZone1) total += size(1);
  if (parameterBoxes_[1].Checked && parameterBoxes_[1].Tag == kTagZone2) total += size(2);
  total += size(3);
  return ProgressCount(total);
}

void CProgramModule::SetZoneRange(int zone) {
  const CBasicInfo& chip = Chip();
  tgRangeType range = MakeZoneRange(chip, zone, static_cast<int>(startOffset_), static_cast<int>(length_));
  switch (zone) {
    case 0: links_.comm.SetZoneRange0(range); break;
    case 1: links_.comm.SetZoneRange1(range); break;
    case 2: links_.comm.SetZoneRange2(range); break;
    default: links_.comm.SetZoneRange3(range); break;
  }
}

void CProgramModule::ResetDifferenceLists() {
  const CBasicInfo& chip = Chip();
  for (std::size_t k = 0; k < blankDiffs_.size(); ++k) {
    blankDiffs_[k].WordMode = chip.Zone[k].WordMode;
    blankDiffs_[k].BlankValue = chip.Zone[k].InitMaskValue;
    blankDiffs_[k].Count = 0;
    blankDiffs_[k].Total = 0;
  }
  for (auto& list : verifyDiffs_) {
    list.Count = 0;
    list.Total = 0;
  }
}

ErrorCode CProgramModule::PrepareOperations() {
  // Text that is no address would program some other range than the user meant.
  if (!GetAdrRange()) return ec::BadRequest;
  Bar().SetMaxValue(ProgressMaximum());
  Bar().SetProgress(0);
  for (int k = 0; k < kZoneCount; ++k) SetZoneRange(k);
  ResetDifferenceLists();

  const ChipRules& rules = Chip().Rules;
  ErrorCode (CProgramModule::*calibration)() = nullptr;
  if (rules.Has(ChipRule::AvrCalibration)) calibration = &CProgramModule::ReadAvrCalibration;
  if (rules.Has(ChipRule::PicCalibration)) calibration = &CProgramModule::ReadPicCalibration;
  if (!calibration) return ec::Ok;
  if (ErrorCode r = PowerOn()) return r;
  ErrorCode read = (this->*calibration)();
  ErrorCode off = PowerOff();
  return read ? read : off;
}

// --- the run -----------------------------------------------------------------------------------

ErrorCode CProgramModule::RunOperations(int chipNumber, bool noTail) {
  // The link pumps the window during a run; a second press must not start another.
  if (running_) return ec::BadRequest;
  const RunningScope run(running_);

  crcShown_ = false;
  // A chip refused before its ID was read has none: no earlier chip's ID may name it.
  IdText.clear();
  verifyArea_.clear();
  links_.buffer.SetReadOnly(true);
  ChipNumber = chipNumber;
  programming_ = programRan_ = verifyRan_ = false;
  lastRunProgrammed_ = false;
  numberReserved_ = numberLeftOut_ = false;
  snFailure_.clear();
  areaNumber_.clear();
  hcs301Line_.clear();
  static_cast<void>(links_.comm.TakeHcs301Given());
  power_.Reset();

  ErrorCode r = RunList(noTail);
  hcs301Line_ = Hcs301GivenLine();
  // However the run ended, the operator may take the chip out now: a step that stopped half-way
  // left it powered. The run's own failure is the one reported.
  if (power_.MayBeOn()) {
    const ErrorCode off = PowerOff(true);
    if (!r) r = off;
  }
  lastRunProgrammed_ = r == ec::Ok && programRan_;
  if (r != ec::Ok) SkipReservedNumber();
  return r;
}

ErrorCode CProgramModule::RunRefusal() {
  if (ErrorCode r = RefuseRunDoingNothing(Operations)) return r;
  return StepsRefusal();
}

ErrorCode CProgramModule::StepsRefusal() {
  if (!GetAdrRange()) return ec::BadRequest;
  // A typed range with no byte of the chip in it: no step gets a verdict on bytes it never had.
  if (rangeRefusal_ && ListUsesCodeRange()) return rangeRefusal_;
  if (ErrorCode r = NumberingClash()) return r;
  // A run that programs but has nothing to write is refused before its first step: an erase or a
  // protect before it would change a chip that then gets nothing.
  if (ErrorCode r = RefuseRunWritingNothing(Operations, ProgramsAnything())) return r;
  // So is one that reads or blank-checks nothing.
  const bool code = CodeSelected();
  if (ErrorCode r = RefuseStepsOfNothing(Operations, RefusalOfRead(code, parameterBoxes_),
                                         RefusalOfBlankCheck(links_.comm, code, parameterBoxes_)))
    return r;
  // So is one that verifies before it programs, with nothing to compare.
  if (!Chip().Capabilities.verifyStep) return ec::Ok;
  return RefuseVerifyComparingNothing(Operations, VerifyStepScope());
}

ErrorCode CProgramModule::RunList(bool noTail) {
  if (ErrorCode r = StepsRefusal()) return r;
  if (ErrorCode r = PrepareOperations()) return r;
  // The chip's number is kept on disk before the first step that changes the chip: a file that
  // cannot take it stops the run with the chip as it was.
  if (ListHasOperation(Operations, opProgram))
    if (ErrorCode r = ReserveSerialNumber()) return r;
  if (!rangeCut_.empty() && ListUsesCodeRange()) ShowBgnHint(kCategoryStatus, rangeCut_);
  for (int i = 0; i < kOperationListSize; ++i) {
    const std::uint32_t code = Operations[static_cast<std::size_t>(i)];
    if (code == kOperationListEnd) break;
    // A stop asked at an earlier step's pump, or before the run's first exchange, ends the run
    // before the next step touches the chip: the user may have seen the wrong chip's ID.
    if (ErrorCode r = StopBeforeStep(links_.comm, links_.hintBar)) return r;
    Bar().SetProgress(0);
    bool ran = false;
    if (ErrorCode r = RunStep(code, ran)) return r;
    if (ran && links_.logMemo) ShowEndHint(kCategoryStatus, timeText_);
  }
  if (noTail) return ec::Ok;
  if (ErrorCode r = StopBeforeStep(links_.comm, links_.hintBar)) return r;
  return AfterList();
}

ErrorCode CProgramModule::TimedStep(const std::function<ErrorCode()>& step) {
  IClock& clock = *links_.app.clock;
  stepStart_ = static_cast<std::uint32_t>(clock.NowMs());
  ErrorCode r = step();
  stepEnd_ = static_cast<std::uint32_t>(clock.NowMs());
  timeText_ = TimeTextOf(stepEnd_ - stepStart_);
  return r;
}

ErrorCode CProgramModule::OneTimeStep(ErrorCode (CProgramModule::*step)(),
                                      const std::vector<std::uint8_t>& powerData) {
  const bool oneTime = OneTimePower();
  if (oneTime) {
    if (ErrorCode r = power_.On(true, powerData)) return r;
  }
  Bar().SetProgress(0);
  ErrorCode r = TimedStep([&] { return (this->*step)(); });
  if (oneTime) {
    const ErrorCode off = PowerOff(true);
    if (!r) r = off;
  }
  return r;
}

ErrorCode CProgramModule::RunStep(std::uint32_t code, bool& ran) {
  const CBasicInfo& chip = Chip();
  ran = true;
  switch (code) {
    case opReadId:
      return OneTimeStep(&CProgramModule::ReadID, {});
    case opErase: {
      if (chip.ProgramZerosBeforeErase) {
        if (ErrorCode r = ProgramZero()) return r;
        if (ErrorCode r = StopBeforeStep(links_.comm, links_.hintBar)) return r;
      }
      ErrorCode r = TimedStep([&] { return Erase(); });
      // The erase itself cannot be stopped; a cancel asked meanwhile ends the run after it.
      if (links_.comm.CancelRequested()) return ec::UserCancel;
      if (r) return r;
      Bar().SetProgress(0);
      return ec::Ok;
    }
    case opRead:
      return OneTimeStep(&CProgramModule::Read, {});
    case opBlank:
      return OneTimeStep(&CProgramModule::Blank, {});
    case opProgram: {
      if (ErrorCode r = ReserveSerialNumber()) return r;
      areaNumber_ = AreaNumberWritten();
      programming_ = programRan_ = true;
      // The power-on of a chip powered once carries 0xFF bytes for the MCU power-on range.
      ErrorCode r = OneTimeStep(&CProgramModule::Program, PowerOnRangeData(links_.app.state->PowerOnParameter));
      programming_ = false;
      return r;
    }
    case opVerify:
      // The "P89V5xX2" family is compared by its CRC while programming; a chip that cannot be
      // read has nothing to compare (its Verify box may be hidden but ticked).
      if (!chip.Capabilities.verifyStep) {
        ran = false;
        return ec::Ok;
      }
      verifyRan_ = true;
      return OneTimeStep(&CProgramModule::Verify, {});
    case opUnProtect:
      return TimedStep([&] { return UnProtect(); });
    case opProtect:
      return TimedStep([&] { return Protect(); });
    default:
      ran = false;
      return ec::Ok;
  }
}

ErrorCode CProgramModule::AfterList() {
  if (ErrorCode r = ProgramParameters(2)) return r;
  if (ErrorCode r = StopBeforeStep(links_.comm, links_.hintBar)) return r;
  if (ErrorCode r = ProgramParameters(1)) return r;
  if (ErrorCode r = StopBeforeStep(links_.comm, links_.hintBar)) return r;
  const bool anyTicked = std::ranges::any_of(parameterBoxes_, [](const TContentBox& b) { return b.Checked; });
  if (anyTicked) {
    ErrorCode r = PowerOn();
    if (PowerOnFailed(r, Chip())) return r;
  }
  if (VerifiedUnderMask(Chip(), 0)) links_.comm.SetMaskedVerify(true);
  ErrorCode r = VerifyParameter(0);
  // The mask is for the first box only, whatever became of it.
  links_.comm.SetMaskedVerify(false);
  if (r) return r;
  for (int box = 1; box < 4; ++box)
    if (ErrorCode v = VerifyParameter(box)) return v;
  return anyTicked ? PowerOff() : ec::Ok;
}

}  // namespace fb
