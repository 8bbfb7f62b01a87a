#include "fusebay/mainwindow/data_saving.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <utility>
#include <vector>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/fuse_map/jedec_file.h"
#include "fusebay/buffer/load_style.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/chip_load_rules.h"
#include "fusebay/mainwindow/data_file_route.h"
#include "fusebay/mainwindow/load_plan.h"
#include "base/atomic_file.h"
#include "base/disk_names.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "platform/pof/pof_file.h"

namespace fb {
namespace {

std::string LastFourLower(std::string_view path) {
  std::string tail(path.size() > 4 ? path.substr(path.size() - 4) : path);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail;
}

// Why file cannot be written, found before a byte is: a read-only file is left as it is (the
// dialog asked only whether to replace it), and a folder that takes no new file says why.
// Empty when nothing stands in the way.
std::string WhyNotWritable(const std::filesystem::path& file) {
  if (IsReadOnlyFile(file)) return Txt(T_ReadOnlyLeftAlone);
  if (!NameFits(file)) return SystemReason(ENAMETOOLONG);
  std::filesystem::path temp;
  const int fd = CreateTemporaryFor(file, &temp);
  if (fd < 0) return SystemReason(errno);
  ::close(fd);
  ::unlink(temp.c_str());
  return {};
}

SaveOutcome NotWritable(const std::filesystem::path& file, const std::string& why) {
  return {ec::FileWrite, Txt(T_SaveFailed, {file.string() + ": " + why})};
}

SaveOutcome Written(bool ok, const std::filesystem::path& file) {
  if (ok) return {};
  return {ec::FileWrite, Txt(T_SaveFailed, {file.string()})};
}

SaveOutcome FromPof(ErrorCode code, const std::filesystem::path& file) {
  if (code == ec::Ok) return {};
  return {code, Txt(T_SaveFailed, {file.string()})};
}

// The decimal number at the start of a text; saturates instead of wrapping.
std::uint64_t LeadingCount(std::string_view text) {
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), std::uint64_t{1} << 40);
  }
  return n;
}

// Tells the user which of the chip's zones the file was written without.
void TellNotHeld(SaveOutcome& out, const CBasicInfo& chip, std::vector<int> zones, const std::filesystem::path& file) {
  if (!out.ok() || zones.empty()) return;
  std::string names;
  for (int z : zones) {
    if (!names.empty()) names += ", ";
    names += ZoneName(chip.Zone[static_cast<std::size_t>(z)].Name);
  }
  out.notice += (out.notice.empty() ? "" : "\n") + Txt(T_SaveZonesNotHeld, {LastFourLower(file.filename().string()), names});
  out.zonesNotHeld = std::move(zones);
}

// The zones of the chip that the buffer shows.
bool ZoneShown(const CBasicInfo& chip, const CZoneBuffer& buffer, int z) {
  return chip.Zone[static_cast<std::size_t>(z)].Present && buffer.GetZoneOption(z).ZoneEnable &&
         !buffer.ZoneBytes(z).empty();
}

// Writes the runs into an Intel HEX or binary file, each zone as the chip's files carry it.
SaveOutcome WriteRuns(const CBasicInfo& chip, CZoneBuffer& buffer, std::vector<FileRun> runs, bool binary,
                      const std::filesystem::path& file) {
  std::array<std::vector<std::uint8_t>, kZoneCount> inFile;
  for (int z = 0; z < kZoneCount; ++z) inFile[static_cast<std::size_t>(z)] = ZoneBytesInFile(chip, buffer, z);
  // What a protected project hides on screen does not leave by a file either: written blank.
  bool blanked = false;
  for (const CZoneBuffer::HiddenStretch& s : buffer.HiddenNow()) {
    const std::span<const std::uint8_t> zone = buffer.ZoneBytes(s.zone);
    if (s.zone < 0 || s.zone >= kZoneCount || s.offset >= zone.size()) continue;
    const std::uint64_t end = std::min<std::uint64_t>(zone.size(), std::uint64_t{s.offset} + s.length);
    std::vector<std::uint8_t>& bytes = inFile[static_cast<std::size_t>(s.zone)];
    if (bytes.empty()) bytes.assign(zone.begin(), zone.end());
    std::fill(bytes.begin() + s.offset, bytes.begin() + static_cast<std::ptrdiff_t>(end),
              static_cast<std::uint8_t>(buffer.GetZoneOption(s.zone).InitValue));
    for (const FileRun& run : runs)
      blanked = blanked || (run.zone == s.zone && run.zoneOffset < end && s.offset < std::uint64_t{run.zoneOffset} + run.count);
  }
  for (FileRun& run : runs) run.bytes = inFile[static_cast<std::size_t>(run.zone)];
  CDataFiles files(buffer);
  SaveOutcome out = Written(binary ? files.SaveRunsToBinFile(runs, file) : files.SaveRunsToHexFile(runs, file), file);
  if (out.ok() && blanked) out.notice = Txt(T_SaveHiddenBlank, {file.filename().string()});
  return out;
}

}  // namespace

DataFilePlan PlanDataFile(const CBasicInfo& chip, const CZoneBuffer& buffer, bool binary) {
  LoadRequest request;
  request.FileFormat = binary ? lffBinary : lffIntelHex;
  const LoadStarts starts = DefaultLoadStarts(chip.Zone, 0, !binary);
  request.BufferStart = starts.buffer;
  request.FileStart = starts.file;
  request.ZoneMask = ZonesInDataFile(chip);
  request.AllZones = true;
  const std::vector<ZoneRead> reads =
      PlanZoneReads(chip.Zone, request, [&chip](int zone, bool bin) { return ZonePlaceInFile(chip, zone, bin); });

  std::vector<FileRun> runs;
  for (const ZoneRead& read : reads) {
    // A layout the chip record gets wrong: no zone from here on has a place in the file.
    if (read.kind == ZoneRead::Kind::Refused) break;
    if (!ZoneShown(chip, buffer, read.zone)) continue;
    const std::uint32_t initAdr = buffer.GetZoneOption(read.zone).InitAdr;
    const std::uint64_t size = buffer.ZoneBytes(read.zone).size();
    if (read.start < initAdr || read.start - initAdr >= size) continue;
    FileRun run{read.zone, read.start - initAdr, 0, read.fileAdr, read.style};
    // A piece counts its file bytes, a zone read its buffer bytes.
    const std::uint64_t bytes = read.kind == ZoneRead::Kind::Piece
                                    ? read.length / static_cast<std::uint32_t>(LoadStyleUnit(read.style))
                                    : read.length;
    run.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, size - run.zoneOffset));
    if (run.count > 0) runs.push_back(run);
  }
  std::stable_sort(runs.begin(), runs.end(), [](const FileRun& a, const FileRun& b) { return a.fileAdr < b.fileAdr; });

  DataFilePlan plan;
  // Per zone, the stretches of its bytes the file carries; a run over the one before it has no
  // bytes of its own in the file.
  std::array<std::vector<std::pair<std::uint64_t, std::uint64_t>>, kZoneCount> carried;
  std::uint64_t end = 0;
  for (const FileRun& run : runs) {
    if (run.fileAdr < end) continue;
    plan.runs.push_back(run);
    end = run.fileAdr + run.FileBytes();
    carried[static_cast<std::size_t>(run.zone)].emplace_back(run.zoneOffset, run.zoneOffset + run.ZoneBytesCarried(buffer));
  }
  for (int z = 0; z < kZoneCount; ++z) {
    if (!ZoneShown(chip, buffer, z)) continue;
    auto& spans = carried[static_cast<std::size_t>(z)];
    std::sort(spans.begin(), spans.end());
    std::uint64_t whole = 0;
    for (const auto& [from, to] : spans)
      if (from <= whole) whole = std::max(whole, to);
    if (whole < buffer.ZoneBytes(z).size()) plan.zonesNotHeld.push_back(z);
  }
  return plan;
}

SaveFormat SaveFormatOf(std::string_view path) {
  const std::string ext = LastFourLower(path);
  if (ext == ".hex") return SaveFormat::IntelHex;
  if (ext == ".bin") return SaveFormat::Binary;
  if (ext == ".jed") return SaveFormat::Jedec;
  if (ext == ".pof") return SaveFormat::Pof;
  return SaveFormat::Unknown;
}

SaveFormat ZoneSaveFormatOf(std::string_view path) {
  return LastFourLower(path) == ".hex" ? SaveFormat::IntelHex : SaveFormat::Binary;
}

SaveOutcome SaveDataFile(const CBasicInfo& chip, CZoneBuffer& buffer, const CFuseMap& fuses,
                         const std::filesystem::path& file) {
  // The design is saved from where the window keeps it, or not at all.
  const DataFileDecision route = RouteDataFile(chip, LastFourLower(file.string()), DataFileCommand::Save);
  if (route.route == DataFileRoute::Refused) return {ec::BadRequest, route.reason};
  if (SaveFormatOf(file.string()) != SaveFormat::Unknown)
    if (const std::string why = WhyNotWritable(file); !why.empty()) return NotWritable(file, why);
  switch (SaveFormatOf(file.string())) {
    case SaveFormat::IntelHex:
    case SaveFormat::Binary: {
      const bool binary = SaveFormatOf(file.string()) == SaveFormat::Binary;
      DataFilePlan plan = PlanDataFile(chip, buffer, binary);
      SaveOutcome out = WriteRuns(chip, buffer, std::move(plan.runs), binary, file);
      TellNotHeld(out, chip, std::move(plan.zonesNotHeld), file);
      return out;
    }
    case SaveFormat::Jedec:
      return Written(jedec::SaveJEDFile(fuses, file, chip.ChipName, chip.Maker,
                                        static_cast<int>(ChipFuseCount(chip)), chip.PinCount),
                     file);
    case SaveFormat::Pof: return SavePofFile(chip, buffer, file);
    case SaveFormat::Unknown: break;
  }
  // The types this chip is saved as, not those of every chip.
  std::string types;
  for (const std::string& type : SaveTypes(chip)) types += (types.empty() ? "" : ", ") + type;
  return {ec::BadRequest, Txt(T_SaveUnknownType, {LastFourLower(file.filename().string()), types})};
}

SaveOutcome SaveZoneFile(const CBasicInfo& chip, CZoneBuffer& buffer, int zone, const std::filesystem::path& file) {
  if (const std::string why = WhyNotWritable(file); !why.empty()) return NotWritable(file, why);
  const bool binary = ZoneSaveFormatOf(file.string()) == SaveFormat::Binary;
  return WriteRuns(chip, buffer, ZoneFileRuns(buffer, zone, binary), binary, file);
}

SaveOutcome SavePofFile(const CBasicInfo& chip, const CZoneBuffer& buffer, const std::filesystem::path& file) {
  const std::span<const std::uint8_t> zone0 = buffer.ZoneBytes(0);
  const std::uint64_t bits = std::uint64_t{8} * zone0.size();
  if (chip.Rules.Has(ChipRule::Epm3032a)) {
    // Zone 0's option may give the design's length; without one the whole zone is the design (a
    // count of none would save a file of zeros).
    const std::string& option = chip.Zone[0].Option;
    const bool counted = !option.empty() && option[0] >= '0' && option[0] <= '9';
    const std::uint64_t count = counted ? LeadingCount(option) : zone0.size();
    if (count > zone0.size()) {
      return {ec::BadRequest, Txt(T_SavePofCount, {std::to_string(count), std::to_string(zone0.size())})};
    }
    // The bytes past the count are written as 0.
    std::vector<std::uint8_t> logic(zone0.size(), 0);
    std::copy_n(zone0.begin(), count, logic.begin());
    SaveOutcome out = FromPof(pof::WritePof(file, chip.ChipName, logic, bits), file);
    std::vector<int> notHeld;
    for (int z = 0; z < kZoneCount; ++z)
      if (ZoneShown(chip, buffer, z) && (z > 0 || count < zone0.size())) notHeld.push_back(z);
    TellNotHeld(out, chip, std::move(notHeld), file);
    return out;
  }
  if (chip.Rules.Has(ChipRule::MaxII)) {
    SaveOutcome out = FromPof(
        pof::WritePof(file, chip.ChipName, zone0, buffer.ZoneBytes(1), buffer.ZoneBytes(2), bits), file);
    // The file's security word is the library's, not the configuration zone's bytes.
    TellNotHeld(out, chip, ZoneShown(chip, buffer, 3) ? std::vector<int>{3} : std::vector<int>{}, file);
    return out;
  }
  return {ec::BadRequest, Txt(T_SavePofNotChip)};
}

}  // namespace fb
