#include "fusebay/mainwindow/data_saving.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/fuse_map/jedec_file.h"
#include "fusebay/mainwindow/data_file_route.h"
#include "base/messages.h"
#include "platform/pof/pof_file.h"

namespace fb {
namespace {

std::string LastFourLower(std::string_view path) {
  std::string tail(path.size() > 4 ? path.substr(path.size() - 4) : path);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail;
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

}  // namespace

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
  CDataFiles files(buffer);
  switch (SaveFormatOf(file.string())) {
    case SaveFormat::IntelHex: return Written(files.SaveToHexFile(0, file), file);
    case SaveFormat::Binary: return Written(files.SaveToBinFile(0, file), file);
    case SaveFormat::Jedec:
      if (!chip.Rules.Pld()) return {ec::BadRequest, Txt(T_SaveJedNotPld)};
      return Written(jedec::SaveJEDFile(fuses, file, chip.ChipName, chip.Maker,
                                        chip.Zone[0].Size + chip.Zone[1].Size, chip.PinCount),
                     file);
    case SaveFormat::Pof: return SavePofFile(chip, buffer, file);
    case SaveFormat::Unknown: break;
  }
  return {ec::BadRequest, Txt(T_SaveUnknownType, {LastFourLower(file.filename().string())})};
}

SaveOutcome SaveZoneFile(CZoneBuffer& buffer, int zone, const std::filesystem::path& file) {
  CDataFiles files(buffer);
  if (ZoneSaveFormatOf(file.string()) == SaveFormat::IntelHex) return Written(files.SaveToHexFile(zone, file), file);
  return Written(files.SaveToBinFile(zone, file), file);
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
    return FromPof(pof::WritePof(file, chip.ChipName, logic, bits), file);
  }
  if (chip.Rules.Has(ChipRule::MaxII)) {
    return FromPof(pof::WritePof(file, chip.ChipName, zone0, buffer.ZoneBytes(1), buffer.ZoneBytes(2), bits), file);
  }
  return {ec::BadRequest, Txt(T_SavePofNotChip)};
}

}  // namespace fb
