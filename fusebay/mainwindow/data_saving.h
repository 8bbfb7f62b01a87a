#pragma once
// Saving the buffer as a data file, without Qt: the format by the file name, the writers, and
// the POF files of the two CPLDs that are saved as POF. Every failure comes back with its text
// for the user; files are replaced whole or not at all.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fusebay/buffer/data_files/data_file_writers.h"
#include "fusebay/buffer/zone_buffer.h"
#include "base/error_codes.h"
#include "fusebay/link/basic_info.h"

namespace fb {

class CFuseMap;

enum class SaveFormat { IntelHex, Binary, Jedec, Pof, Unknown };

// The save command's format by the path's last four characters, in lower case.
SaveFormat SaveFormatOf(std::string_view path);
// The zone save: ".hex" is Intel HEX, every other name binary.
SaveFormat ZoneSaveFormatOf(std::string_view path);

struct SaveOutcome {
  SaveOutcome() = default;
  SaveOutcome(ErrorCode failure, std::string why) : code(failure), text(std::move(why)) {}

  ErrorCode code = ec::Ok;
  std::string text;  // why it failed, for the user; empty on success
  // A file written without some of the chip's zones: which ones, and the words that tell the user.
  std::vector<int> zonesNotHeld;
  std::string notice;
  bool ok() const { return code == ec::Ok; }
};

// What the save command writes into an Intel HEX or binary file: each zone where the open command
// reads it from, with the load dialog's start fields as a chip selection leaves them (one plan for
// both, PlanZoneReads), in ascending file addresses; and the zones the file cannot hold whole.
struct DataFilePlan {
  std::vector<FileRun> runs;
  std::vector<int> zonesNotHeld;
};
DataFilePlan PlanDataFile(const CBasicInfo& chip, const CZoneBuffer& buffer, bool binary);

// The save command: the zones as PlanDataFile places them, the fuse map as JEDEC for a chip whose
// data are a fuse map, or a POF file; a file that cannot hold the chip's design is refused
// (data_file_route.h), and one written without some zones says which.
SaveOutcome SaveDataFile(const CBasicInfo& chip, CZoneBuffer& buffer, const CFuseMap& fuses,
                         const std::filesystem::path& file);
// The zone save: one zone as Intel HEX or binary (zone 0 with the zones its files hold beside it,
// ZoneFileRuns), each zone as the chip's files carry it (ZoneBytesInFile).
SaveOutcome SaveZoneFile(const CBasicInfo& chip, CZoneBuffer& buffer, int zone, const std::filesystem::path& file);
// A POF file of the current chip: "EPM3032A" the first n bytes of zone 0 (n from the start of zone
// 0's option text, the whole zone without one; a count larger than the zone writes no file),
// "MAXII_EPM570" zones 0 to 2; the zones it does not hold are told as for the save command.
SaveOutcome SavePofFile(const CBasicInfo& chip, const CZoneBuffer& buffer, const std::filesystem::path& file);

}  // namespace fb
