// The PLD engine: set-up, the sequencer of the operation list and its steps.

#include "fusebay/operations/program_pld_module.h"

#include <algorithm>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/option_text.h"
#include "fusebay/link/protocol_choice.h"
#include "fusebay/operations/null_progress.h"
#include "fusebay/operations/operation_list.h"
#include "libs/pld/pld.h"
#include "protocol/pld_security.h"
#include "fusebay/operations/running_scope.h"
#include "fusebay/operations/step_stop.h"
#include "fusebay/operations/content_scope.h"
#include "fusebay/operations/verify_scope.h"

namespace fb {

ErrorCode OpenPldMap(const CBasicInfo& chip, PldMapHeader& header) {
  // The chip name comes from the catalogue: it names a file in the map folder, nothing else.
  if (!IsBareName(chip.ChipName)) return ec::FuseMapMissing;
  const auto path = ExistingProgramPath("PldFile\\" + chip.ChipName + ".pld");
  if (!path || !PLD_OpenFile(path->c_str())) return ec::FuseMapMissing;
  if (!PLD_GetRowCol(&header.rows, &header.cols) || header.cols > kPldMaxCols) return ec::FuseMapMissing;
  header.addressModel = PLD_GetAddressModel();
  header.defaultValue = PLD_GetDefaultValue();
  // Every cell must name a place in zone 0 before a row goes out: a map refused half-way would
  // leave a chip half programmed.
  const std::vector<std::uint8_t> probe(static_cast<std::size_t>(std::max(chip.Zone[0].Size, 0)));
  std::vector<std::uint32_t> cells(static_cast<std::size_t>(header.cols));
  for (int i = 0; i < header.rows; ++i) {
    const int n = PLD_ReadRow(cells.data(), i);
    std::uint8_t value = 0;
    for (int j = 0; j < n; ++j)
      if (!PldCellValue(header.addressModel, header.defaultValue, cells[static_cast<std::size_t>(j)], probe, value))
        return ec::FuseMapMissing;
    // Past the end of the file every later row is empty too.
    if (n < header.cols) break;
  }
  return ec::Ok;
}

CProgramPLDModule::CProgramPLDModule(const PldModuleLinks& links)
    : links_(links), power_(links.comm), nullBar_(std::make_unique<NullProgress>()) {
  OperationList.fill(kOperationListEnd);
  links_.comm.SetSilentMode(links_.mode == 1);
}

CProgramPLDModule::~CProgramPLDModule() { links_.comm.SetSilentMode(false); }

void CProgramPLDModule::SetContentBoxes(const TContentBox& code, const TContentBox& encrypt,
                                        const TContentBox& sound) {
  codeBox_ = code;
  encryptBox_ = encrypt;
  soundBox_ = sound;
}

// --- small services ----------------------------------------------------------------------------

const CBasicInfo& CProgramPLDModule::Chip() const { return links_.comm.Chip(); }

IProgress& CProgramPLDModule::Bar() { return links_.progressBar ? *links_.progressBar : *nullBar_; }

bool CProgramPLDModule::NewProtocol() const { return ProtocolChoice::For(Chip()).PldBulk(); }

std::uint32_t CProgramPLDModule::Rows() const { return geometry_.Rows(Chip().Zone[0].Size); }

ErrorCode CProgramPLDModule::PowerOn() { return power_.On(); }

ErrorCode CProgramPLDModule::PowerOff() { return power_.Off(); }

bool CProgramPLDModule::BufferZone0(std::vector<std::uint8_t>& out) {
  out.assign(static_cast<std::size_t>(std::max(Chip().Zone[0].Size, 0)), 0);
  return out.empty() || links_.buffer.GetData(0, 0, static_cast<std::uint32_t>(out.size()), out.data());
}

void CProgramPLDModule::ShowBgnHint(const std::string& text, bool flash) {
  if (links_.hintBar) {
    HintBarAddMessage(*links_.hintBar, kCategoryStatus, text);
    links_.hintBar->LastLineFlash(flash);
  } else if (links_.logMemo) {
    LineMemoAddMessage(*links_.logMemo, kCategoryStatus, text);
  }
}

void CProgramPLDModule::ShowEndHint(const std::string& text, int category) {
  if (links_.hintBar)
    HintBarEditMessage(*links_.hintBar, category, text);
  else if (links_.logMemo)
    LineMemoAddResult(*links_.logMemo, category, std::string(TrimBlanks(text)));
}

void CProgramPLDModule::ShowDifference(const PldDifference& difference) {
  verifyArea_ = PldDifferenceArea(Chip(), difference);
  ShowEndHint(Msg(S_VerifyNotPass) + verifyArea_, kCategoryError);
}

// --- preparation and the run -------------------------------------------------------------------

void CProgramPLDModule::InitRowGeometry() { geometry_ = PldRowGeometryFor(Chip().Rules, Chip().Zone[0].Size); }

ErrorCode CProgramPLDModule::PrepareOperations() {
  InitRowGeometry();
  // A chip without a row layout (or a zone 0 smaller than one row) has no rows to send.
  if (geometry_.rowLength == 0) return ec::BadRequest;
  Bar().SetMaxValue(codeBox_.Checked ? static_cast<std::int32_t>(Rows()) + 1 : 4);
  Bar().SetProgress(0);
  const CBasicInfo& chip = Chip();
  links_.comm.SetZoneRange0(MakeZoneRange(chip, 0, 0, chip.Zone[0].End));
  links_.comm.SetZoneRange1(MakeZoneRange(chip, 1));
  links_.comm.SetZoneRange2(MakeZoneRange(chip, 2));
  links_.comm.SetZoneRange3(MakeZoneRange(chip, 3));
  return ec::Ok;
}

ErrorCode CProgramPLDModule::RunOperations() {
  // The link pumps the window during a run; a second press must not start another.
  if (running_) return ec::BadRequest;
  const RunningScope run(running_);

  programRan_ = false;
  IdText.clear();
  verifyArea_.clear();
  power_.Reset();
  ErrorCode r = RunList();
  // However the run ended, the operator may take the chip out now.
  if (power_.MayBeOn()) {
    const ErrorCode off = power_.Off(true);
    if (!r) r = off;
  }
  return r;
}

ErrorCode CProgramPLDModule::RunRefusal() {
  if (ErrorCode r = RefuseRunDoingNothing(OperationList)) return r;
  return StepsRefusal();
}

ErrorCode CProgramPLDModule::StepsRefusal() {
  // The rows and the security fuse are all a PLD run writes.
  if (ErrorCode r = RefuseRunWritingNothing(OperationList, codeBox_.Checked || encryptBox_.Checked)) return r;
  // The rows are all a blank check checks.
  if (ErrorCode r = RefuseStepsOfNothing(OperationList, ec::Ok, RefusalOfBlankCheck(links_.comm, codeBox_.Checked, {})))
    return r;
  // A security fuse the design does not ask for is refused before the first row goes out.
  if (encryptBox_.Checked && ListHasOperation(OperationList, opProgram))
    if (ErrorCode r = DesignAsksForSecurity()) return r;
  // The rows are all a verify compares.
  return RefuseVerifyComparingNothing(OperationList, ScopeOfVerify(links_.comm, codeBox_.Checked));
}

ErrorCode CProgramPLDModule::RunList() {
  if (ErrorCode r = StepsRefusal()) return r;
  if (ErrorCode r = PrepareOperations()) return r;
  // The window has taken no input since the run's button was pressed (the pin check, the power): a
  // stop pressed meanwhile is taken before the first step.
  links_.app.Pump();
  for (std::uint32_t code : OperationList) {
    if (code == kOperationListEnd) break;
    // A stop asked at an earlier step's pump ends the run before the next step.
    if (ErrorCode r = StopBeforeStep(links_.comm, links_.hintBar)) return r;
    if (ErrorCode r = RunStep(code)) return r;
  }
  if (ErrorCode r = StopBeforeStep(links_.comm, links_.hintBar)) return r;
  return Encrypt();
}

ErrorCode CProgramPLDModule::RunStep(std::uint32_t code) {
  ErrorCode r = ec::Ok;
  switch (code) {
    case opReadId: return ReadID();
    case opErase: r = Erase(); break;
    case opBlank: r = Blank(); break;
    case opProgram:
      programRan_ = true;
      r = Program();
      break;
    case opVerify: return VerifyStep();
    default: return ec::Ok;  // read, unprotect, protect: not PLD steps
  }
  if (!r) Bar().SetProgress(0);
  return r;
}

ErrorCode CProgramPLDModule::VerifyStep() {
  // Without the rows ticked the map-driven verify compares nothing either: one rule for both.
  if (!Chip().Rules.Has(ChipRule::Epm3032a) || !codeBox_.Checked) return Verify();
  if (ErrorCode r = PowerOn()) return r;
  const ErrorCode r = VerifyByPldMap();
  // The verify's result is the step's; a power-off that fails is retried at the end of the run.
  const ErrorCode off = PowerOff();
  (void)off;
  if (!r) ShowEndHint(Msg(S_VerifyOver) + Msg(S_VerifyOK));
  return r;
}

// --- steps -------------------------------------------------------------------------------------

ErrorCode CProgramPLDModule::ReadID() {
  ShowBgnHint(Msg(S_ReadingID));
  links_.app.Pump();
  IdText.clear();
  if (ErrorCode r = PowerOn()) return r;
  if (ErrorCode r = links_.comm.ReadId(&IdText)) return r;
  ShowEndHint(Msg(S_ReadIDOK) + "(" + IdText + ").");
  return PowerOff();
}

ErrorCode CProgramPLDModule::Erase() {
  ShowBgnHint(Msg(S_Erasing), true);
  links_.app.Pump();
  if (ErrorCode r = PowerOn()) return r;
  // Nothing stops an erase once it is sent: a stop taken by now comes before it (the run's end
  // powers the chip off).
  links_.app.Pump();
  if (ErrorCode r = links_.comm.CancelResult()) return r;
  const bool ok = links_.host.EraseOnWorker(encryptBox_.Checked);
  Bar().SetProgress(Bar().MaxValue());
  if (!ok) return ec::Erase;
  ShowEndHint(Msg(S_EraseSuccess));
  return PowerOff();
}

ErrorCode CProgramPLDModule::Program() {
  ShowBgnHint(Msg(S_Programming));
  if (!codeBox_.Checked) return ec::Ok;
  if (ErrorCode r = PowerOn()) return r;
  if (ErrorCode r = ProgramRows()) return r;
  ShowEndHint(Msg(S_ProgramOK));
  return PowerOff();
}

ErrorCode CProgramPLDModule::Blank() {
  ShowBgnHint(Msg(S_Blanking));
  if (!codeBox_.Checked) return ec::Ok;
  if (ErrorCode r = PowerOn()) return r;
  if (ErrorCode r = BlankRows()) return r;
  ShowEndHint(Msg(S_BlankOver) + Msg(S_BlankOK));
  return PowerOff();
}

ErrorCode CProgramPLDModule::Verify() {
  ShowBgnHint(Msg(S_Verifying));
  links_.app.Pump();
  // The rows are all a verify compares. Without them it compares nothing: the memory engine's
  // rule decides whether the run goes on to the security fuse. With the rows unticked the Program
  // step wrote nothing either (the fuse comes after this step): nothing was ticked to compare.
  if (const VerifyScope scope = ScopeOfVerify(links_.comm, codeBox_.Checked); scope != VerifyScope::Compares) {
    const UncomparedVerify end = programRan_ && !codeBox_.Checked
                                     ? UncomparedVerify{ec::Ok, Txt(T_NothingToVerify)}
                                     : VerifyComparingNothing(scope, programRan_);
    if (!end.code) ShowEndHint(end.line);
    return end.code;
  }
  if (ErrorCode r = PowerOn()) return r;
  if (ErrorCode r = VerifyRows()) return r;
  ShowEndHint(Msg(S_VerifyOver) + Msg(S_VerifyOK));
  return PowerOff();
}

ErrorCode CProgramPLDModule::DesignAsksForSecurity() {
  // Map-driven chips keep their security setting in zone 3 byte 0 of the data buffer; no data
  // file holds it, so a loaded design leaves it as the buffer was.
  if (!Chip().Rules.Has(ChipRule::Epm3032a)) return ec::Ok;
  std::uint8_t setting = 0;
  if (!links_.buffer.GetData(3, 0, 1, &setting)) return ec::BadRequest;
  return PldSecuritySet(setting) ? ec::Ok : ec::SecurityNotAsked;
}

ErrorCode CProgramPLDModule::Encrypt() {
  // RunList asked the design before the first row went out.
  if (!programRan_ || !encryptBox_.Checked) return ec::Ok;
  if (ErrorCode r = PowerOn()) return r;
  ShowBgnHint(Msg(S_Encrypting));
  const std::uint8_t fuse = kPldSecuritySet;
  if (ErrorCode r = links_.comm.WriteBlock(0, 1, 3, &fuse)) return r;
  ShowEndHint(Msg(S_EncryptOK));
  return PowerOff();
}

// --- rows --------------------------------------------------------------------------------------

ErrorCode CProgramPLDModule::WriteRowOnce(int address, int zone, std::span<const std::uint8_t> row) {
  const int length = static_cast<int>(row.size());
  if (zone == 0 && NewProtocol()) return links_.comm.BulkWrite(0, address, length, row.data(), 0);
  return links_.comm.WriteBlock(address, length, static_cast<std::uint8_t>(zone), row.data());
}

ErrorCode CProgramPLDModule::ReadRowOnce(int address, int selector, std::span<std::uint8_t> row,
                                         bool oldFrames) {
  if (selector == 0 && !oldFrames && NewProtocol())
    return links_.comm.BulkRead(0, address, static_cast<int>(row.size()), row.data(), 0);
  return links_.comm.ReadBlock(address, static_cast<int>(row.size()), static_cast<std::uint8_t>(selector), row);
}

bool CProgramPLDModule::BuildExtraRow(std::span<std::uint8_t> out) {
  std::vector<std::uint8_t> extra(static_cast<std::size_t>(geometry_.extraRowLength));
  if (!links_.fuses.GetBinData(Chip().Zone[0].Size, geometry_.extraRowLength, extra.data())) return false;
  fb::BuildExtraRow(Chip().Rules, extra, out);
  return true;
}

ErrorCode CProgramPLDModule::CompareRow(int row, std::span<const std::uint8_t> bytes) {
  PldDifference difference;
  const ErrorCode r = ComparePldRow(Chip(), links_.fuses, row, bytes, &difference);
  if (r == ec::Verify) ShowDifference(difference);
  return r;
}

ErrorCode CProgramPLDModule::ProgramRows() {
  const std::uint32_t rows = Rows();
  const bool retry = !Chip().NoRetry;
  std::vector<std::uint8_t> row(geometry_.rowLength);
  auto write = [&](int address, int zone) {
    ErrorCode r = WriteRowOnce(address, zone, row);
    if (r && retry) r = WriteRowOnce(address, zone, row);
    return r;
  };
  // A stop asked before the first row (during the power-on) is taken before it.
  links_.app.Pump();
  for (std::uint32_t i = 0; i < rows; ++i) {
    // The rows go out one frame each, which test no cancel of their own.
    if (ErrorCode r = links_.comm.CancelResult()) return r;
    // Stale bytes must never be programmed: an editor that cannot give the row fails the run.
    if (!links_.fuses.GetBinColData(i, 0, geometry_.rowLength, row.data())) return ec::BadRequest;
    if (ErrorCode r = write(static_cast<int>(i), 0)) return r;
    Bar().AddProgress(1);
    links_.app.Pump();
  }
  if (geometry_.extraRowLength != 0) {
    if (ErrorCode r = links_.comm.CancelResult()) return r;
    row.assign(static_cast<std::size_t>(geometry_.extraRowLength), 0);
    if (!BuildExtraRow(row)) return ec::BadRequest;
    if (ErrorCode r = write(static_cast<int>(rows), 1)) return r;
    Bar().AddProgress(1);
  }
  return ec::Ok;
}

ErrorCode CProgramPLDModule::RowPass(bool blank) {
  const std::uint32_t rows = Rows();
  std::vector<std::uint8_t> row;
  auto read = [&](int address, int selector) {
    ErrorCode r = ReadRowOnce(address, selector, row, blank);
    if (r) r = ReadRowOnce(address, selector, row, blank);
    return r;
  };
  auto check = [&](int index) -> ErrorCode {
    if (blank) return std::ranges::all_of(row, [](std::uint8_t b) { return b == 1; }) ? ec::Ok : ec::Blank;
    return CompareRow(index, row);
  };
  row.assign(geometry_.rowLength, 0);
  for (std::uint32_t i = 0; i < rows; ++i) {
    if (ErrorCode r = links_.comm.CancelResult()) return r;
    if (ErrorCode r = read(static_cast<int>(i), 0)) return r;
    if (ErrorCode r = check(static_cast<int>(i))) return r;
    Bar().AddProgress(1);
    links_.app.Pump();
  }
  if (geometry_.extraRowLength != 0) {
    if (ErrorCode r = links_.comm.CancelResult()) return r;
    row.assign(static_cast<std::size_t>(geometry_.extraRowLength), 0);
    if (ErrorCode r = read(static_cast<int>(rows), 1)) return r;
    if (ErrorCode r = check(-1)) return r;
    Bar().AddProgress(1);
  }
  return ec::Ok;
}

ErrorCode CProgramPLDModule::VerifyRows() { return RowPass(false); }

ErrorCode CProgramPLDModule::BlankRows() { return RowPass(true); }

// --- map-driven chips ----------------------------------------------------------------------------

ErrorCode CProgramPLDModule::VerifyByPldMap() {
  ShowBgnHint(Msg(S_Verifying));
  PldMapHeader map;
  if (ErrorCode r = OpenPldMap(Chip(), map)) return r;
  std::vector<std::uint8_t> zone0;
  if (!BufferZone0(zone0)) return ec::BadRequest;
  CPldMapCompare compare(map, zone0);
  const ErrorCode r = ReadPldMapRows(
      links_.comm, map, Chip().Zone[0].Size, [this] { return links_.comm.CancelRequested(); },
      [&](int, std::span<const std::uint32_t> cells, std::span<const std::uint8_t> bytes) -> ErrorCode {
        PldDifference difference;
        const ErrorCode row = compare.Row(cells, bytes, &difference);
        if (row == ec::Verify) ShowDifference(difference);
        if (row) return row;
        Bar().AddProgress(1);
        links_.app.Pump();
        return ec::Ok;
      });
  if (r) return r;
  // The security byte is read as the chip expects, but never makes the verify fail.
  std::uint8_t security = 0;
  const ErrorCode ignored = ReadPldSecurityByte(links_.comm, security);
  (void)ignored.value;
  return ec::Ok;
}

ErrorCode ReadPldMapRows(CBasicComm& comm, const PldMapHeader& map, std::int32_t zone0Size,
                         const std::function<bool()>& cancelled, const PldMapRowVisit& visit) {
  const auto cols = static_cast<std::size_t>(std::max(map.cols, 0));
  std::vector<std::uint8_t> read(cols, 0);
  std::vector<std::uint32_t> cells(cols);
  const std::int64_t size = std::max(zone0Size, 0);
  const std::int64_t limit = map.addressModel == 0 ? size * 8 : size;
  const bool bulk = ProtocolChoice::For(comm.Chip()).PldBulk();
  for (int i = 0; i < map.rows; ++i) {
    if (cancelled && cancelled()) return ec::UserCancel;
    std::int64_t n = map.cols;
    if (i <= limit && limit - i < n) n = limit - i;
    const std::span<std::uint8_t> got(read.data(), static_cast<std::size_t>(n));
    // The row at the zone's end has nothing to read; the link would refuse a read of 0 bytes.
    if (n > 0)
      if (ErrorCode r = bulk ? comm.BulkRead(0, i, static_cast<int>(n), got.data(), 0)
                             : comm.ReadBlock(i, static_cast<int>(n), 0, got))
        return r;
    const int m = std::clamp(PLD_ReadRow(cells.data(), i), 0, map.cols);
    if (ErrorCode r = visit(i, std::span<const std::uint32_t>(cells.data(), static_cast<std::size_t>(m)), got))
      return r;
  }
  return ec::Ok;
}

ErrorCode ReadPldSecurityByte(CBasicComm& comm, std::uint8_t& byte) {
  std::uint8_t got[1] = {0};
  const ErrorCode r =
      ProtocolChoice::For(comm.Chip()).PldBulk() ? comm.BulkRead(3, 0, 1, got, 0) : comm.ReadBlock(0, 1, 3, got);
  if (!r) byte = got[0];
  return r;
}

ErrorCode ALTERA_PLD::ProgramRows() {
  PldMapHeader map;
  if (ErrorCode r = OpenPldMap(Chip(), map)) return r;
  std::vector<std::uint8_t> zone0;
  if (!BufferZone0(zone0)) return ec::BadRequest;
  const auto cols = static_cast<std::size_t>(map.cols);
  // Bytes past a short map row keep what the row before put there (0 before the first).
  std::vector<std::uint8_t> row(cols, 0);
  std::vector<std::uint32_t> cells(cols);
  // A stop asked before the first row is taken before it.
  Links().app.Pump();
  for (int i = 0; i < map.rows; ++i) {
    if (ErrorCode r = Links().comm.CancelResult()) return r;
    const int n = PLD_ReadRow(cells.data(), i);
    for (int j = 0; j < n; ++j)
      if (!PldCellValue(map.addressModel, map.defaultValue, cells[static_cast<std::size_t>(j)], zone0,
                        row[static_cast<std::size_t>(j)]))
        return ec::FuseMapMissing;
    if (ErrorCode r = NewProtocol() ? Links().comm.BulkWrite(0, i, map.cols, row.data(), 0)
                                    : Links().comm.WriteBlock(i, map.cols, 0, row.data()))
      return r;
    Bar().AddProgress(1);
    Links().app.Pump();
  }
  PLD_CloseFile();
  return ec::Ok;
}

void CGuidePldEngine::SetSettings(const ProgramSettings& settings) {
  engine_.SetContentBoxes(settings.CodeBox, settings.ParameterBoxes[0], settings.SoundBox);
  engine_.OperationList = settings.Operations;
}

ErrorCode CGuidePldEngine::RunChip(std::uint64_t, std::string& detail) {
  const ErrorCode r = engine_.RunOperations();
  detail = engine_.FailureDetail(r);
  return r;
}

namespace {

class OwningGuidePldEngine final : public IGuideEngine {
 public:
  explicit OwningGuidePldEngine(std::unique_ptr<CProgramPLDModule> engine)
      : engine_(std::move(engine)), guide_(*engine_) {}
  void SetSettings(const ProgramSettings& settings) override { guide_.SetSettings(settings); }
  ErrorCode BatchRefusal() override { return guide_.BatchRefusal(); }
  ErrorCode RunChip(std::uint64_t chipNumber, std::string& detail) override { return guide_.RunChip(chipNumber, detail); }

 private:
  std::unique_ptr<CProgramPLDModule> engine_;
  CGuidePldEngine guide_;
};

}  // namespace

std::unique_ptr<IGuideEngine> MakeGuidePldEngine(const PldModuleLinks& links) {
  return std::make_unique<OwningGuidePldEngine>(MakePldEngine(links));
}

std::unique_ptr<CProgramPLDModule> MakePldEngine(const PldModuleLinks& links) {
  if (links.comm.Chip().Rules.Has(ChipRule::Epm3032a)) return std::make_unique<ALTERA_PLD>(links);
  return std::make_unique<CProgramPLDModule>(links);
}

}  // namespace fb
