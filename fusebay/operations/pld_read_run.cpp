#include "fusebay/operations/pld_read_run.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/protocol_choice.h"
#include "fusebay/operations/null_progress.h"
#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/pld_compare.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/running_scope.h"
#include "fusebay/operations/staged_read.h"
#include "fusebay/operations/verify_scope.h"

namespace fb {
namespace {

// The verify failure line: red, in place of the pass's start line.
constexpr TColor kDifferenceColour = 255;

}  // namespace

CPldReadRun::CPldReadRun(const PldReadLinks& links) : links_(links), nullGauge_(std::make_unique<NullProgress>()) {}

const CBasicInfo& CPldReadRun::Chip() const { return links_.comm.Chip(); }

IProgress& CPldReadRun::Gauge() { return links_.gauge ? *links_.gauge : *nullGauge_; }

bool CPldReadRun::NewProtocol() const { return ProtocolChoice::For(Chip()).PldBulk(); }

std::uint32_t CPldReadRun::Rows() const { return geometry_.Rows(Chip().Zone[0].Size); }

void CPldReadRun::InitRowGeometry() { geometry_ = PldRowGeometryFor(Chip().Rules, Chip().Zone[0].Size); }

void CPldReadRun::SetZoneRanges() {
  const CBasicInfo& chip = Chip();
  links_.comm.SetZoneRange0(MakeZoneRange(chip, 0, 0, chip.Zone[0].End));
  links_.comm.SetZoneRange1(MakeZoneRange(chip, 1));
  links_.comm.SetZoneRange3(MakeZoneRange(chip, 3));
}

void CPldReadRun::KeepDifference(const PldDifference& difference) {
  DetailText = PldDifferenceArea(Chip(), difference);
  detailThisRun_ = true;
}

void CPldReadRun::StartLine(const std::string& text) { HintBarAddMessage(links_.hintBar, kCategoryStatus, text); }

void CPldReadRun::EndLine(const std::string& text) { HintBarEditMessage(links_.hintBar, kCategorySuccess, text); }

// --- one press ---------------------------------------------------------------------------------

PldReadOutcome CPldReadRun::Run(const PldReadSettings& settings) {
  PldReadOutcome outcome;
  // The link pumps the window during a run; a second press must not start another.
  if (running_) {
    outcome.refused = true;
    return outcome;
  }
  AppContext& app = links_.app;
  CBasicComm& comm = links_.comm;
  // The rows are all a verify compares: without them it passes nothing, and is refused before the
  // chip is asked for anything.
  if (settings.mode == PldReadMode::Verify)
    if (ErrorCode refused = RefusalOfVerify(ScopeOfVerify(comm, settings.code))) {
      ShowRunRefused(app, links_.hintBar, refused);
      outcome.code = refused;
      outcome.errorSound = true;
      return outcome;
    }
  comm.StartRun();
  if (ErrorCode r = comm.CheckPinContact()) {
    // A chip the pin check asked about has had its box, and nothing else happens; a check that
    // stopped without asking says why.
    ShowPinCheckStop(app, comm, links_.hintBar, r);
    outcome.code = r;
    return outcome;
  }
  const RunningScope run(running_);
  settings_ = settings;
  Cancelled = false;
  detailThisRun_ = false;
  InitRowGeometry();
  Gauge().SetMaxValue(settings.code ? static_cast<std::int32_t>(Rows()) + 1 : 2);
  Gauge().SetProgress(0);
  app.host->SetProgrammerState(1);
  const std::uint64_t start = app.clock->NowMs();

  const ErrorCode on = comm.PowerOnIfNeeded();
  (void)on.value;
  const ErrorCode r = RunOperation();
  const ErrorCode off = comm.PowerOffIfNeeded();
  (void)off.value;

  outcome.code = r;
  if (r) {
    outcome.errorSound = r != ec::UserCancel;
    return outcome;
  }
  BeepSuccess(comm, *app.host, settings.sound);
  app.host->SetProgrammerState(0);
  Gauge().SetProgress(Gauge().MaxValue());
  HintBarAddMessage(links_.hintBar, kCategorySuccess,
                    TimeTextOf(static_cast<std::uint32_t>(app.clock->NowMs() - start)));
  return outcome;
}

ErrorCode CPldReadRun::RunOperation() {
  CBasicComm& comm = links_.comm;
  if (ErrorCode r = comm.PowerOn(false, nullptr, 0)) {
    ShowErrorCode(links_.app, comm, links_.hintBar, r);
    return r;
  }
  if (settings_.readId) {
    std::string idText;
    // The link's own code: a lost link is no wrong chip.
    if (ErrorCode r = comm.ReadId(&idText)) {
      ShowErrorCode(links_.app, comm, links_.hintBar, r, idText);
      return r;
    }
  }
  const bool map = Chip().Rules.Has(ChipRule::Epm3032a);
  ErrorCode r = ec::Ok;
  switch (settings_.mode) {
    case PldReadMode::Blank:
      StartLine(Msg(S_Blanking));
      r = map ? BlankByPldMap() : BlankRows();
      if (!r) EndLine(Msg(S_BlankOver));
      break;
    case PldReadMode::Read:
      StartLine(Msg(S_Reading));
      r = map ? ReadByPldMap() : ReadRows();
      if (!r) EndLine(Msg(S_ReadOK));
      break;
    case PldReadMode::Verify:
      StartLine(Msg(S_Verifying));
      r = map ? VerifyByPldMap() : VerifyRows();
      if (!r) EndLine(Msg(S_VerifyOK));
      break;
  }
  if (r == ec::Verify) {
    // A difference: the red line with this run's detail, and the programmer marked failed.
    links_.hintBar.EditString(Txt(T_PldVerifyFailed) + (detailThisRun_ ? DetailText : std::string()), kDifferenceColour);
    links_.app.host->SetProgrammerState(2);
  } else if (r == ec::Read && !notStored_.empty()) {
    HintBarEditMessage(links_.hintBar, kCategoryError, " " + notStored_);
    links_.app.host->SetProgrammerState(2);
  } else if (r) {
    ShowErrorCode(links_.app, comm, links_.hintBar, r);
  }
  if (r != ec::Communication) {
    const ErrorCode ignored = comm.PowerOff(false);
    (void)ignored.value;
  }
  return r;
}

// --- row passes --------------------------------------------------------------------------------

ErrorCode CPldReadRun::ReadRow(int address, int selector, std::span<std::uint8_t> row, bool oldFrames) {
  auto once = [&] {
    if (selector == 0 && !oldFrames && NewProtocol())
      return links_.comm.BulkRead(0, address, static_cast<int>(row.size()), row.data(), 0);
    return links_.comm.ReadBlock(address, static_cast<int>(row.size()), static_cast<std::uint8_t>(selector), row);
  };
  ErrorCode r = once();
  if (r) r = once();
  return r;
}

ErrorCode CPldReadRun::CheckRow(PldReadMode mode, int row, std::span<const std::uint8_t> bytes) {
  CFuseMap& fuses = links_.fuses;
  const std::int32_t size = Chip().Zone[0].Size;
  switch (mode) {
    case PldReadMode::Blank:
      return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 1; }) ? ec::Ok : ec::Blank;
    case PldReadMode::Read: {
      // Kept until the whole read has finished; a row the editor cannot take fails the commit.
      if (row >= 0) {
        stagedRows_.emplace_back(row, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return ec::Ok;
      }
      std::vector<std::uint8_t> held(bytes.size(), 0);
      if (fuses.GetBinData(size, static_cast<std::int64_t>(held.size()), held.data())) {
        // Positions the chip's order does not name keep the editor's fuses.
        StoreExtraRow(Chip().Rules, bytes, held);
        stagedExtra_ = std::move(held);
        return ec::Ok;
      }
      // A read-only or locked editor keeps its fuses: the read fails instead of looking done.
      notStored_ = Txt(T_ReadNotStored);
      return ec::Read;
    }
    case PldReadMode::Verify: {
      PldDifference difference;
      const ErrorCode r = ComparePldRow(Chip(), fuses, row, bytes, &difference);
      if (r == ec::Verify) KeepDifference(difference);
      return r;
    }
  }
  return ec::BadRequest;
}

bool CPldReadRun::CommitRows() {
  CFuseMap& fuses = links_.fuses;
  const std::int64_t size = Chip().Zone[0].Size;
  const auto rows = std::exchange(stagedRows_, {});
  const std::vector<std::uint8_t> extra = std::exchange(stagedExtra_, {});
  std::vector<std::uint8_t> before(static_cast<std::size_t>(std::max(fuses.Size(), 0)));
  // Without the fuses as they are there would be no way back: nothing is written.
  if (!fuses.GetBinData(0, static_cast<std::int64_t>(before.size()), before.data())) return false;
  bool stored = true;
  for (const auto& [row, bytes] : rows) {
    stored = fuses.SetBinColData(row, 0, static_cast<std::int64_t>(bytes.size()), bytes.data());
    if (!stored) break;
  }
  // The extra row's write tells the checksum itself, with every row in.
  if (stored && !extra.empty())
    stored = fuses.SetBinData(size, static_cast<std::int64_t>(extra.size()), extra.data(), false);
  // All or nothing: an editor that refused a row gets every fuse back.
  if (!stored && !before.empty())
    static_cast<void>(fuses.SetBinData(0, static_cast<std::int64_t>(before.size()), before.data(), true));
  // The rows go in without a change event of their own: the checksum is told once, now.
  if (stored && extra.empty()) fuses.NotifyChanged();
  return stored;
}

ErrorCode CPldReadRun::RowPass(PldReadMode mode) {
  // A chip without a row layout has no rows to read.
  if (geometry_.rowLength == 0) return ec::BadRequest;
  if (mode == PldReadMode::Read && (links_.fuses.GetReadOnly() || links_.fuses.GetLocked())) {
    notStored_ = Txt(T_ReadNotStored);
    return ec::Read;
  }
  stagedRows_.clear();
  stagedExtra_.clear();
  const std::uint32_t rows = Rows();
  const bool oldFrames = mode != PldReadMode::Read;
  std::vector<std::uint8_t> row(geometry_.rowLength, 0);
  for (std::uint32_t i = 0; i < rows; ++i) {
    if (Cancelled) return ec::UserCancel;
    if (ErrorCode r = ReadRow(static_cast<int>(i), 0, row, oldFrames)) return r;
    if (ErrorCode r = CheckRow(mode, static_cast<int>(i), row)) return r;
    Gauge().AddProgress(1);
    links_.app.Pump();
  }
  if (geometry_.extraRowLength != 0) {
    if (Cancelled) return ec::UserCancel;
    row.assign(static_cast<std::size_t>(geometry_.extraRowLength), 0);
    // The read asks for the extra row at 0, blank check and verify at the row count.
    const int address = mode == PldReadMode::Read ? 0 : static_cast<int>(rows);
    if (ErrorCode r = ReadRow(address, 1, row, true)) return r;
    if (ErrorCode r = CheckRow(mode, -1, row)) return r;
    Gauge().AddProgress(1);
  }
  if (mode == PldReadMode::Read && !CommitRows()) {
    notStored_ = Txt(T_ReadNotStored);
    return ec::Read;
  }
  return ec::Ok;
}

ErrorCode CPldReadRun::ReadRows() {
  notStored_.clear();
  return RowPass(PldReadMode::Read);
}

ErrorCode CPldReadRun::BlankRows() { return RowPass(PldReadMode::Blank); }

ErrorCode CPldReadRun::VerifyRows() { return RowPass(PldReadMode::Verify); }

// --- map passes --------------------------------------------------------------------------------

ErrorCode CPldReadRun::MapPass(PldReadMode mode) {
  PldMapHeader map;
  if (ErrorCode r = OpenPldMap(Chip(), map)) return r;
  IZoneData& buffer = links_.buffer;
  if (mode == PldReadMode::Read && (buffer.GetReadOnly() || buffer.GetLocked())) {
    notStored_ = Txt(T_ReadNotStored);
    return ec::Read;
  }
  std::vector<std::uint8_t> zone0(static_cast<std::size_t>(std::max(Chip().Zone[0].Size, 0)), 0);
  if (!zone0.empty() && !buffer.GetData(0, 0, static_cast<std::uint32_t>(zone0.size()), zone0.data()))
    return ec::BadRequest;
  const auto defaultByte = static_cast<std::uint8_t>(map.defaultValue);
  CPldMapCompare compare(map, zone0);
  std::uint32_t touchedFirst = 0xFFFFFFFFu, touchedLast = 0;
  auto visit = [&](int, std::span<const std::uint32_t> cells, std::span<const std::uint8_t> bytes) -> ErrorCode {
    if (mode == PldReadMode::Verify) {
      PldDifference difference;
      const ErrorCode r = compare.Row(cells, bytes, &difference);
      if (r == ec::Verify) KeepDifference(difference);
      if (r) return r;
    } else {
      // Only the bytes the chip gave: a row cut short near the end of zone 0 stores no more.
      const std::size_t n = std::min(cells.size(), bytes.size());
      for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t c = cells[j];
        if (c == kPldNoSource) continue;
        if (mode == PldReadMode::Blank) {
          if (bytes[j] != defaultByte) return ec::Blank;
          continue;
        }
        const std::uint32_t at = map.addressModel == 0 ? c >> 3 : c;
        if (at >= zone0.size()) return ec::FuseMapMissing;
        std::uint8_t& byte = zone0[at];
        if (map.addressModel == 0) {
          const auto bit = static_cast<std::uint8_t>(1u << (c & 7));
          byte = static_cast<std::uint8_t>(bytes[j] ? byte | bit : byte & ~bit);
        } else {
          byte = bytes[j];
        }
        // The buffer takes the bytes when the whole map has been read.
        touchedFirst = std::min(touchedFirst, at);
        touchedLast = std::max(touchedLast, at);
      }
    }
    Gauge().AddProgress(1);
    links_.app.Pump();
    return ec::Ok;
  };
  if (ErrorCode r = ReadPldMapRows(links_.comm, map, Chip().Zone[0].Size, [this] { return Cancelled; }, visit))
    return r;
  std::uint8_t security = 0;
  if (mode == PldReadMode::Verify) {
    // Read as the chip expects; it never makes the verify fail.
    const ErrorCode ignored = ReadPldSecurityByte(links_.comm, security);
    (void)ignored.value;
    return ec::Ok;
  }
  if (mode != PldReadMode::Read) return ec::Ok;
  CStagedRead staged;
  if (touchedFirst <= touchedLast) {
    // The touched bytes, cut out of zone 0's copy where it lies rather than copied again.
    zone0.resize(std::size_t{touchedLast} + 1);
    zone0.erase(zone0.begin(), zone0.begin() + touchedFirst);
    staged.Keep(0, touchedFirst, std::move(zone0));
  }
  // A security byte asked for and not given fails the read: "done" with the file's byte beside the
  // chip's fuses would be a silent mixture.
  if (settings_.securityByte) {
    if (ErrorCode r = ReadPldSecurityByte(links_.comm, security)) return r;
    staged.Keep(3, 0, std::vector<std::uint8_t>{security});
  }
  if (!staged.CommitTo(buffer, false)) {
    notStored_ = Txt(T_ReadNotStored);
    return ec::Read;
  }
  return ec::Ok;
}

ErrorCode CPldReadRun::ReadByPldMap() {
  notStored_.clear();
  return MapPass(PldReadMode::Read);
}

ErrorCode CPldReadRun::BlankByPldMap() { return MapPass(PldReadMode::Blank); }

ErrorCode CPldReadRun::VerifyByPldMap() { return MapPass(PldReadMode::Verify); }

}  // namespace fb
