#pragma once
// The run of the PLD read, blank-check and verify dialog: the chip's rows into or against the
// fuse-map editor (or, for map-driven chips, zone 0 of the data buffer through the chip's fuse
// map), with the ID check, the status lines and the closing line of one press. It does not use
// the operation engine, only the same row layout.
//
// GUI thread only; the link pumps the window between rows, which is how a stop request reaches
// a running pass.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/common/zone_data.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"

namespace fb {

class CBasicComm;
class CBasicInfo;
class CFuseMap;
struct PldDifference;

enum class PldReadMode { Read, Blank, Verify };

struct PldReadLinks {
  AppContext& app;     // state, host (status light, speaker), clock, pump
  CBasicComm& comm;    // its Chip() is the current chip record
  CFuseMap& fuses;     // the fuse-map editor's fuses
  IZoneData& buffer;   // the data buffer: map-driven chips' zone 0 and security byte
  IStatusLine& hintBar;
  IProgress* gauge = nullptr;  // may be null
};

struct PldReadSettings {
  PldReadMode mode = PldReadMode::Read;
  bool code = true;          // the code box: the gauge's total; a verify without it compares nothing
  bool readId = false;       // check the chip's ID first
  bool securityByte = false;  // map-driven chips, read: also the security byte into zone 3
  bool sound = true;
};

struct PldReadOutcome {
  bool refused = false;  // a run was under way: nothing done
  ErrorCode code = ec::Ok;
  bool errorSound = false;  // the dialog gives it a moment later
};

class CPldReadRun {
 public:
  explicit CPldReadRun(const PldReadLinks& links);
  CPldReadRun(const CPldReadRun&) = delete;
  CPldReadRun& operator=(const CPldReadRun&) = delete;

  // The row geometry of the current chip (the dialog's creation).
  void InitRowGeometry();
  std::uint32_t RowLength() const { return geometry_.rowLength; }
  std::int32_t ExtraRowLength() const { return geometry_.extraRowLength; }
  // The zone settings of zones 0, 1 and 3 to the link (zone 0 from 0).
  void SetZoneRanges();

  // One press: pin check, gauge, the power frame, the pass, the closing line and the light.
  PldReadOutcome Run(const PldReadSettings& settings);
  bool Running() const { return running_; }
  // The stop request of the running pass (the exit button).
  bool Cancelled = false;
  // Where the last verify found the chip different from its design: the zone, the fuse (or byte)
  // and what each side holds.
  std::string DetailText;

  // --- the passes; Run calls the one of its mode ---
  ErrorCode RunOperation();
  ErrorCode ReadRows();
  ErrorCode BlankRows();
  ErrorCode VerifyRows();
  ErrorCode ReadByPldMap();
  ErrorCode BlankByPldMap();
  ErrorCode VerifyByPldMap();

 private:
  const CBasicInfo& Chip() const;
  IProgress& Gauge();
  bool NewProtocol() const;
  std::uint32_t Rows() const;
  ErrorCode ReadRow(int address, int selector, std::span<std::uint8_t> row, bool oldFrames);
  ErrorCode RowPass(PldReadMode mode);
  ErrorCode MapPass(PldReadMode mode);
  // A row read and kept for the editor, or compared; the extra row is row -1.
  ErrorCode CheckRow(PldReadMode mode, int row, std::span<const std::uint8_t> bytes);
  // The rows kept by a read that has finished, into the editor; false when it refuses one (it
  // then holds what it held before).
  bool CommitRows();
  void KeepDifference(const PldDifference& difference);
  void StartLine(const std::string& text);
  void EndLine(const std::string& text);

  PldReadLinks links_;
  PldReadSettings settings_;
  PldRowGeometry geometry_;
  bool running_ = false;
  bool detailThisRun_ = false;
  // Why a read failed although the chip gave its bytes: the editor or buffer refused them.
  std::string notStored_;
  // What a read has brought so far: the editor and the buffer take it only when the whole read
  // has finished, so a read cut off half-way leaves the map, its file name and checksum alone.
  std::vector<std::pair<int, std::vector<std::uint8_t>>> stagedRows_;
  std::vector<std::uint8_t> stagedExtra_;
  std::unique_ptr<IProgress> nullGauge_;
};

}  // namespace fb
