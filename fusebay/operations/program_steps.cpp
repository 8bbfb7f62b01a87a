// The engine's steps of the code range: read ID, erase, read, blank check, program, verify,
// unprotect and protect.

#include <algorithm>
#include <utility>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/config_item_runs.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/code_range.h"
#include "fusebay/operations/config_item_transfers.h"
#include "fusebay/operations/difference_text.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/staged_read.h"
#include "fusebay/operations/verify_scope.h"

namespace fb {

ErrorCode CProgramModule::ReadID() {
  ShowBgnHint(kCategoryStatus, Msg(S_ReadingID));
  Pump();
  // A power-on that refuses the chip reads no ID: the last chip's must not stand for it.
  IdText.clear();
  if (ErrorCode r = PowerOn()) return r;
  ErrorCode r;
  if (Chip().Rules.family == ChipFamily::Lpc900)
    r = links_.lpc900.ReadId ? links_.lpc900.ReadId(IdText) : ec::BadRequest;
  else
    r = links_.comm.ReadId(&IdText);
  if (r) return r;
  ShowEndHint(kCategoryStatus, Msg(S_ReadIDOK) + "(" + IdText + ").");
  return PowerOff();
}

ErrorCode CProgramModule::ProgramZero() {
  ShowBgnHint(kCategoryStatus, Msg(S_ProgrammingZero));
  if (ErrorCode r = PowerOn()) return r;
  // The whole of zone 0, every byte of it.
  const tgZoneInfo& z = Chip().Zone[0];
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(std::max(z.Size, 0)), 0);
  if (ErrorCode r = links_.comm.ProgramZone(0, static_cast<unsigned>(zeros.size()), zeros.data(), 0,
                                            &Bar(), ZoneBase(0)))
    return r;
  if (ErrorCode off = PowerOff()) return off;
  ShowEndHint(kCategoryStatus, Msg(S_ProgramZeroOK));
  return PowerOff();
}

ErrorCode CProgramModule::Erase() {
  ShowBgnHint(kCategoryStatus, Msg(S_Erasing), true);
  Pump();
  const CBasicInfo& chip = Chip();
  if (ErrorCode r = PowerOnForErase(power_, chip, links_.app.state->PowerOnParameter)) return r;
  // Nothing stops an erase once it is sent.
  if (ErrorCode r = PumpBeforeChange()) return r;

  // The worker erases while the window keeps running; the host waits for its done flag.
  const bool ok = links_.host.EraseOnWorker(parameterBoxes_[0].Checked);
  Bar().SetProgress(Bar().MaxValue());
  if (!ok) {
    // A chip whose lock refuses the erase is told so; any other failure is the erase's.
    const ErrorCode why = links_.app.state->EraseThreadState.EraseCode.load(std::memory_order_relaxed);
    return why == ec::ChipProtected ? why : ErrorCode(ec::Erase);
  }
  ShowEndHint(kCategoryStatus, Msg(S_EraseSuccess));
  return PowerOff(true);
}

ErrorCode CProgramModule::ReadInto(int zone, std::uint32_t offset, std::uint32_t length,
                                   std::uint32_t base, CStagedRead& staged) {
  std::vector<std::uint8_t> data(length);
  if (ErrorCode r = links_.comm.ReadZone(offset, static_cast<int>(length), data.data(), zone, &Bar(),
                                         static_cast<int>(base)))
    return r;
  staged.Keep(zone, offset, std::move(data));
  return ec::Ok;
}

ErrorCode CProgramModule::Read() {
  ShowBgnHint(kCategoryStatus, Msg(S_Reading));
  Pump();
  const CBasicInfo& chip = Chip();
  if (!chip.Capabilities.readBack) return ec::Read;
  // The buffer takes what was read only when the whole step has read it.
  CStagedRead staged;
  if (CodeSelected()) {
    if (ErrorCode r = PowerOn()) return r;
    if (ErrorCode r = ReadInto(0, startOffset_, length_, ZoneBase(0), staged)) return r;
    if (ErrorCode off = PowerOff()) return off;
  }
  bool powered = false;
  for (int box = 0; box < 4; ++box) {
    const Item item = Decode(box);
    if (!item.ticked || item.kind == Item::None) continue;
    if (item.kind == Item::Config) {
      if (item.access != 1 && item.access != 2) continue;
      if (!powered) {
        if (ErrorCode r = PowerOn()) return r;
        powered = true;
      }
      std::vector<std::uint8_t> data(item.length);
      if (ErrorCode r = ReadConfigItem(links_.comm, item.address, data, &Bar())) return r;
      staged.Keep(3, item.address, std::move(data));
      continue;
    }
    SetZoneRange(item.zone);
    if (ErrorCode r = PowerOn()) return r;
    const auto size = static_cast<std::uint32_t>(std::max(chip.Zone[static_cast<std::size_t>(item.zone)].Size, 0));
    if (ErrorCode r = ReadInto(item.zone, 0, size, ZoneBase(item.zone), staged)) return r;
    if (ErrorCode off = PowerOff()) return off;
  }
  if (powered)
    if (ErrorCode off = PowerOff()) return off;
  // The buffer is read-only during a run: what was read is stored by force, and a buffer that
  // cannot take it fails the step rather than lose the data.
  if (!staged.CommitTo(links_.buffer, true)) return ec::Read;
  ShowEndHint(kCategoryStatus, Msg(S_ReadOK));
  return ec::Ok;
}

ErrorCode CProgramModule::Blank() {
  ShowBgnHint(kCategoryStatus, Msg(S_Blanking));
  const CBasicInfo& chip = Chip();
  if (CodeSelected()) {
    if (ErrorCode r = PowerOn()) return r;
    ErrorCode r = links_.comm.BlankCheckZone(static_cast<int>(startOffset_), static_cast<int>(length_),
                                             &blankDiffs_[0], 0, &Bar(), true, static_cast<int>(ZoneBase(0)));
    if (r == ec::Blank) {
      ShowEndHint(kCategoryError, BlankDifferenceText(blankDiffs_[0], chip.Zone[0].Name));
      return r;
    }
    if (r) return r;
    if (ErrorCode off = PowerOff()) return off;
  }
  for (int box = 0; box < 2; ++box) {
    if (!parameterBoxes_[static_cast<std::size_t>(box)].Checked || Decode(box).kind == Item::Config) continue;
    if (ErrorCode r = BlankParameter(box)) return r;
  }
  ShowEndHint(kCategoryStatus, Msg(S_BlankOver) + Msg(S_BlankOK));
  return ec::Ok;
}

bool CProgramModule::CodeSelected() const {
  return codeBox_.Checked && length_ > 0 && CodeRangeInZone(Chip().Zone[0], startOffset_);
}

ZoneSpan CProgramModule::WrittenCode() const {
  const CBasicInfo& chip = Chip();
  const auto size = static_cast<std::uint32_t>(std::max(chip.Zone[0].Size, 0)) * (chip.Zone[0].WordMode ? 2u : 1u);
  return WrittenSpan(chip.Capabilities, {startOffset_, length_}, size);
}

bool CProgramModule::BoxWrites(const Item& item) const {
  switch (item.kind) {
    case Item::None: return false;
    case Item::Zone1:
    case Item::Zone2: return !links_.comm.ZoneWriteSkipped(item.zone, ZoneBase(item.zone));
    case Item::Config: {
      const std::vector<ConfigRun> runs = ConfigItemRuns(Chip(), item.address, item.length);
      return std::any_of(runs.begin(), runs.end(),
                         [&](const ConfigRun& run) { return !links_.comm.ZoneWriteSkipped(3, run.address + ZoneBase(3)); });
    }
  }
  return false;
}

bool CProgramModule::ProgramsAnything() const {
  if (CodeSelected() && !links_.comm.ZoneWriteSkipped(0, ZoneBase(0))) return true;
  for (int box = 0; box < kParameterBoxCount; ++box) {
    const Item item = Decode(box);
    if (item.ticked && BoxWrites(item)) return true;
  }
  return false;
}

ErrorCode CProgramModule::Program() {
  // Blocks the range covers in part are written whole: the user is told which bytes go.
  if (CodeSelected() && WrittenCode() != ZoneSpan{startOffset_, length_})
    ShowBgnHint(kCategoryStatus, WholeBlocksText(Chip(), WrittenCode()));
  ShowBgnHint(kCategoryStatus, Msg(S_Programming));
  // A list that programs without anything to program would end in "program OK" over a chip that
  // got nothing.
  if (!ProgramsAnything()) return ec::NothingToProgram;
  if (CodeSelected()) {
    const ZoneSpan code = WrittenCode();
    if (ErrorCode r = PowerOn()) return r;
    const std::uint8_t* data = BufferBytes(0, code.start, code.length);
    if (!data) return ec::BadRequest;
    if (ErrorCode r = links_.comm.ProgramZone(code.start, code.length, data, 0, &Bar(), ZoneBase(0)))
      return r;
    if (ErrorCode off = PowerOff()) return off;
    if (ErrorCode r = CheckCRCAfterProgram(0, 0)) return r;
  }
  if (ErrorCode r = ProgramParameters(0)) return r;
  ShowEndHint(kCategoryStatus, Msg(S_ProgramOK));
  return ec::Ok;
}

VerifyScope CProgramModule::VerifyStepScope() {
  const CBasicInfo& chip = Chip();
  // A DS2460's secret in use is confirmed after the list whatever the boxes.
  if (chip.Rules.Has(ChipRule::Ds2460) && links_.comm.Ds2460Selector().value_or(0) != 0) return VerifyScope::Compares;
  // The programmer compares zone 0 whole; otherwise the run's range counts where it lies.
  const bool download = chip.Capabilities.verifyMethod == VerifyMethod::Download;
  return ScopeOfVerify(links_.comm, download ? codeBox_.Checked : CodeSelected(), parameterBoxes_);
}

ErrorCode CProgramModule::Verify() {
  const CBasicInfo& chip = Chip();
  ShowBgnHint(kCategoryStatus, Msg(S_Verifying));
  Pump();

  const bool download = chip.Capabilities.verifyMethod == VerifyMethod::Download;
  if (const VerifyScope scope = VerifyStepScope(); scope != VerifyScope::Compares) {
    // What the chip got cannot be compared: that is said instead of "passed".
    const UncomparedVerify end = VerifyComparingNothing(scope, programRan_);
    if (!end.code) ShowEndHint(kCategoryStatus, " " + end.line);
    return end.code;
  }

  if (download) {
    // The programmer compares the downloaded zones itself.
    const std::int32_t step = static_cast<std::int32_t>(length_ / 96);
    ErrorCode r = PowerOn();
    Bar().AddProgress(step);
    if (r) return r;
    bool passed = true;
    if (codeBox_.Checked)
      if (ErrorCode d = links_.comm.DownloadZone(0, &passed, &Bar())) return d;
    for (int box = 0; box < 3; ++box) {
      const Item item = Decode(box);
      if (!item.ticked || item.kind == Item::None) continue;
      if (ErrorCode d = links_.comm.DownloadZone(item.zone, &passed, &Bar())) return d;
    }
    if (passed) {
      ShowEndHint(kCategoryStatus, " " + Msg(S_VerifyOK));
      r = ec::Ok;
    } else {
      ShowEndHint(kCategoryStatus, " " + Msg(S_VerifyNotPass));
      r = ec::Verify;
    }
    Bar().AddProgress(step);
    const ErrorCode off = PowerOff();
    Bar().AddProgress(step);
    return r ? r : off;
  }

  if (CodeSelected()) {
    if (ErrorCode r = PowerOn()) return r;
    const bool lpc900 = chip.Capabilities.verifyMethod == VerifyMethod::Lpc900Crc;
    ErrorCode r;
    if (lpc900) {
      r = VerifyByCRC();
    } else {
      // What Program wrote, no more and no less.
      const ZoneSpan code = WrittenCode();
      const std::uint8_t* data = BufferBytes(0, code.start, code.length);
      if (!data) return ec::BadRequest;
      r = links_.comm.VerifyZone(static_cast<int>(code.start), static_cast<int>(code.length), data,
                                 &verifyDiffs_[0], 0, &Bar(), true, static_cast<int>(ZoneBase(0)));
    }
    if (r == ec::Verify) {
      if (lpc900) {
        ShowEndHint(kCategoryError, Msg(S_VerifyNotPass));
        verifyArea_ = ZoneName(chip.Zone[0].Name);
      } else {
        ShowVerifyDifference(Msg(S_VerifyNotPass),
                             VerifyDifferenceArea(verifyDiffs_[0], chip.Zone[0].WordMode, chip.Zone[0].Name));
      }
      return r;
    }
    if (r) return r;
    if (ErrorCode off = PowerOff()) return off;
  }

  const bool cypress = chip.Rules.Has(ChipRule::Cypsoc);
  bool powered = false;
  for (int box = 0; box < 4; ++box) {
    const Item item = Decode(box);
    if (!item.ticked) continue;
    if (item.kind == Item::Config && item.phase == 0 && item.Verified() && !powered) {
      if (ErrorCode r = PowerOn()) return r;
      powered = true;
    }
    ErrorCode r = ec::Ok;
    // Those chips get their parameter zones programmed here instead of in the Program step.
    if (cypress && box < 3) r = ProgramParameter(box);
    if (!r && !(cypress && box == 0)) r = VerifyZone(box);
    if (r) return r;
  }
  if (powered)
    if (ErrorCode off = PowerOff()) return off;
  ShowEndHint(kCategoryStatus, Msg(S_VerifyOver) + Msg(S_VerifyOK));
  return ec::Ok;
}

ErrorCode CProgramModule::UnProtect() {
  ShowBgnHint(kCategoryStatus, Msg(S_OffProtecting));
  Pump();
  if (ErrorCode r = PowerOn()) return r;
  if (ErrorCode r = PumpBeforeChange()) return r;
  if (ErrorCode r = links_.comm.Unprotect()) return r;
  if (ErrorCode off = PowerOff()) return off;
  ShowEndHint(kCategoryStatus, Msg(S_OffProtectOK));
  return ec::Ok;
}

ErrorCode CProgramModule::Protect() {
  ShowBgnHint(kCategoryStatus, Msg(S_Protecting));
  Pump();
  if (ErrorCode r = PowerOn()) return r;
  if (ErrorCode r = PumpBeforeChange()) return r;
  if (ErrorCode r = links_.comm.Protect()) return r;
  if (ErrorCode off = PowerOff()) return off;
  ShowEndHint(kCategoryStatus, Msg(S_ProtectOK));
  return ec::Ok;
}

}  // namespace fb
