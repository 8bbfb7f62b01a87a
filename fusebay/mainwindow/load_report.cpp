#include "fusebay/mainwindow/load_report.h"

#include "base/messages.h"
#include "base/text.h"

namespace fb {
namespace {

std::string Head(const std::string& path) { return Msg(S_Hexloader) + ReportFileName(path) + "    \n\r\n\r"; }

}  // namespace

std::string ReportFileName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string HexReportWarning(std::uint32_t highest, bool beyondZones, bool lpc900Config,
                             std::optional<std::uint32_t> limit) {
  // Past the layout's end, or in a gap of it: data no zone takes are lost, whatever the end says.
  if (limit) return highest > *limit || beyondZones ? Msg(S_OverflowWarning) : std::string();
  // A larger chip's file keeps its configuration record too: the code the chip cannot hold is
  // still said.
  std::string text = beyondZones ? Msg(S_OverflowWarning) : std::string();
  if (lpc900Config) text += (text.empty() ? "" : "\n\r") + Txt(T_Lpc900ConfigLoaded);
  return text;
}

std::string HexLoadReport(const std::string& path, std::uint32_t lowest, std::uint32_t highest,
                          const std::string& warning) {
  return Head(path) + Msg(S_LoadBgn) + HexUpper(lowest, 8) + "    \n\r" + Msg(S_LoadEnd) + HexUpper(highest, 8) + "    \n\r" +
         warning + "\n\r";
}

std::string BinaryLoadReport(const std::string& path, std::uint64_t fileSize, std::uint32_t fileStart,
                             std::uint32_t bufferStart, const std::array<tgZoneInfo, kZoneCount>& zones,
                             std::optional<std::uint32_t> limit) {
  std::uint64_t total = 0;
  for (const tgZoneInfo& z : zones)
    if (z.Present) total += static_cast<std::uint32_t>(z.Size);
  // Room left in the zones when the load starts past zone 0's first address.
  const std::uint64_t begin = static_cast<std::uint32_t>(zones[0].Begin);
  const std::uint64_t skipped = bufferStart > begin ? bufferStart - begin : 0;
  // A file in the chip's own layout has gaps between its zones: the layout's end is its room.
  const std::uint64_t room = limit ? *limit : total > skipped ? total - skipped : 0;
  const std::uint64_t rest = fileSize > fileStart ? fileSize - fileStart : 0;
  std::string text = Head(path) + Msg(S_LoadBgn) + "00000000" + "    \n\r" + Msg(S_LoadEnd) + HexUpper(fileSize, 8) + "    \n\r";
  if (rest > room) text += Msg(S_OverflowWarning);
  return text;
}

std::string FuseCountWarning(std::optional<std::uint64_t> fileFuses, std::uint64_t chipFuses) {
  if (!fileFuses || *fileFuses == chipFuses) return {};
  return Txt(T_JedecFuseCountDiffers, {std::to_string(*fileFuses), std::to_string(chipFuses)});
}

}  // namespace fb
