#pragma once
// CProgramPLDModule, the operation engine of PLD/GAL chips: it runs the operation list (read ID,
// erase, blank check, program, verify) one chip row at a time between the fuse-map editor and the
// device link, and sets the security fuse at the end when asked. ALTERA_PLD, for chips whose rows
// come from the data buffer through a fuse-map file, replaces the row programming.
//
// Built like the memory engine: one per dialog, the boxes and the operation list copied in before
// each run. It never shows an error: every call returns 0 or the first error code. GUI thread
// only; a second run cannot start while one runs.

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
#include "fusebay/link/feedback.h"
#include "fusebay/operations/chip_power.h"
#include "fusebay/operations/failure_detail.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/operations/pld_compare.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"

namespace fb {

class CBasicComm;
class CBasicInfo;
class CFuseMap;
class CZoneBuffer;

// What the engine borrows; everything must outlive it.
struct PldModuleLinks {
  AppContext& app;
  CBasicComm& comm;   // its Chip() is the current chip record
  CFuseMap& fuses;    // the fuse-map editor's fuses
  CZoneBuffer& buffer;  // the data buffer: map-driven chips' zone 0 and the security byte
  ILinkHost& host;    // runs the erase on the erase worker
  IStatusLine* hintBar = nullptr;
  IProgress* progressBar = nullptr;
  IOperationLog* logMemo = nullptr;
  int mode = 0;  // 1: the link reports contact problems by code without asking
};

// The header of the chip's opened fuse-map file.
struct PldMapHeader {
  int rows = 0, cols = 0;
  std::int32_t addressModel = 0, defaultValue = 0;
};

// Opens the fuse map of the chip (PldFile/<chip name>.pld below the program folder, names
// compared without regard to case) and reads its header. 0x90005 when the name is no bare file
// name, the file is missing or cannot be opened, a row is wider than kPldMaxCols, or a cell names
// a place outside zone 0 of the chip. The map stays open.
ErrorCode OpenPldMap(const CBasicInfo& chip, PldMapHeader& header);

// A pass that reads the chip's rows as the open map lays them out: for map row i, n bytes of chip
// row i (n = cols, or what is left of limit near the end of zone 0), then the row's cells. visit
// gets both; a non-zero result ends the pass with it. cancelled, when given, is asked before each
// row (0x91002). Old-protocol frames or bulk reads by zone 0's program opcode; no read repeated.
using PldMapRowVisit =
    std::function<ErrorCode(int row, std::span<const std::uint32_t> cells, std::span<const std::uint8_t> bytes)>;
ErrorCode ReadPldMapRows(CBasicComm& comm, const PldMapHeader& map, std::int32_t zone0Size,
                         const std::function<bool()>& cancelled, const PldMapRowVisit& visit);
// The security byte (zone 3 byte 0) as map-driven chips give it.
ErrorCode ReadPldSecurityByte(CBasicComm& comm, std::uint8_t& byte);

class CProgramPLDModule {
 public:
  explicit CProgramPLDModule(const PldModuleLinks& links);
  virtual ~CProgramPLDModule();
  CProgramPLDModule(const CProgramPLDModule&) = delete;
  CProgramPLDModule& operator=(const CProgramPLDModule&) = delete;

  // The code box (box 1: rows), the encrypt box (box 2: security fuse; whole-chip erase flag) and
  // the sound box (carried only).
  void SetContentBoxes(const TContentBox& code, const TContentBox& encrypt, const TContentBox& sound);
  OperationCodes OperationList{};

  // Runs the operation list, then the security fuse. 0 or the first error code. Whatever its end,
  // the chip is left powered off.
  ErrorCode RunOperations();
  // What refuses the run of the present boxes, list and design before its first step, known
  // without the chip: a Program with nothing to write, a Blank with the rows unticked, a security
  // fuse the design does not ask for, a Verify before any Program with the rows unticked; and, for
  // the run a person starts, a list without a step. 0 when the run may go ahead. The batch wizard
  // asks it once at the start of a batch. RunOperations refuses all but the last itself.
  ErrorCode RunRefusal();
  bool Running() const { return running_; }
  bool ProgramRan() const { return programRan_; }
  std::uint32_t RowLength() const { return geometry_.rowLength; }
  std::int32_t ExtraRowLength() const { return geometry_.extraRowLength; }
  // The chip ID text of this run's Read ID, empty when no ID was read.
  std::string IdText;
  // The detail the run's failure code is reported with: for a verify that found a difference,
  // the zone and the fuse (or byte) where it is; otherwise the chip ID read.
  std::string FailureDetail(ErrorCode code) const { return FailureDetailOf(code, verifyArea_, IdText); }

  // --- the steps; RunOperations calls them ---
  void InitRowGeometry();
  ErrorCode PrepareOperations();
  ErrorCode ReadID();
  ErrorCode Erase();
  ErrorCode Blank();
  ErrorCode Program();
  ErrorCode Verify();
  ErrorCode Encrypt();
  // 0 when the design asks for the security fuse the encrypt box ticks: always, unless the chip
  // keeps its security setting in its design (zone 3 byte 0 of the data buffer) and that is not
  // the set value (SecurityNotAsked).
  ErrorCode DesignAsksForSecurity();
  virtual ErrorCode VerifyRows();
  virtual ErrorCode ProgramRows();
  ErrorCode BlankRows();
  ErrorCode VerifyByPldMap();
  // 0 when the bytes equal editor row `row` (-1: the extra row), 0x91009 when they differ (the
  // place kept for FailureDetail).
  ErrorCode CompareRow(int row, std::span<const std::uint8_t> bytes);
  // The extra row in the chip's order; false when the editor cannot give its fuses.
  bool BuildExtraRow(std::span<std::uint8_t> out);

 protected:
  const CBasicInfo& Chip() const;
  PldModuleLinks& Links() { return links_; }
  IProgress& Bar();
  // Zone 0's program opcode is 64 or above: rows go as bulk transfers.
  bool NewProtocol() const;
  std::uint32_t Rows() const;
  // The row or the extra row once more after a failure when retry allows it.
  ErrorCode WriteRowOnce(int address, int zone, std::span<const std::uint8_t> row);
  ErrorCode ReadRowOnce(int address, int selector, std::span<std::uint8_t> row, bool oldFrames);
  // Zone 0 of the data buffer, whole; false when the buffer cannot give it.
  bool BufferZone0(std::vector<std::uint8_t>& out);

 private:
  ErrorCode RunList();
  // RunRefusal without the list that has no step.
  ErrorCode StepsRefusal();
  ErrorCode RunStep(std::uint32_t code);
  ErrorCode VerifyStep();
  ErrorCode RowPass(bool blank);
  void ShowBgnHint(const std::string& text, bool flash = false);
  void ShowEndHint(const std::string& text, int category = kCategoryStatus);
  // A difference a verify found: its place kept, and the step's line says it.
  void ShowDifference(const PldDifference& difference);
  ErrorCode PowerOn();
  ErrorCode PowerOff();

  PldModuleLinks links_;
  TContentBox codeBox_, encryptBox_, soundBox_;
  PldRowGeometry geometry_;
  CChipPower power_;
  bool programRan_ = false;
  bool running_ = false;
  std::string verifyArea_;
  std::unique_ptr<IProgress> nullBar_;
};

// The engine of chips whose rows come through a fuse-map file from zone 0 of the data buffer.
class ALTERA_PLD : public CProgramPLDModule {
 public:
  using CProgramPLDModule::CProgramPLDModule;
  ErrorCode ProgramRows() override;
};

// The engine for the current chip: ALTERA_PLD for map-driven chips, else CProgramPLDModule.
std::unique_ptr<CProgramPLDModule> MakePldEngine(const PldModuleLinks& links);

// The PLD engine as the batch wizard's loop runs it: the code box, the encrypt box (the first
// parameter box) and the operation list of the batch; no serial numbers.
class CGuidePldEngine final : public IGuideEngine {
 public:
  explicit CGuidePldEngine(CProgramPLDModule& engine) : engine_(engine) {}
  void SetSettings(const ProgramSettings& settings) override;
  ErrorCode BatchRefusal() override { return engine_.RunRefusal(); }
  ErrorCode RunChip(std::uint64_t chipNumber, std::string& detail) override;

 private:
  CProgramPLDModule& engine_;
};

// The batch wizard's PLD engine with the engine it drives (ALTERA_PLD or CProgramPLDModule).
std::unique_ptr<IGuideEngine> MakeGuidePldEngine(const PldModuleLinks& links);

}  // namespace fb
