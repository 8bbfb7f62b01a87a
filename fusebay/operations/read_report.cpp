/*
 * Turns the difference lists and verdicts of a finished blank check or verify into lines of text.
 * Both report functions walk the zones in order: a zone with listed differences gets a section of
 * them, and otherwise a zone that is present and ticked gets a single verdict. A zone with neither
 * leaves no trace in the report. Nothing is kept between calls, and JoinReportLines makes one text
 * of the result.
 */
#include "fusebay/operations/read_report.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"

namespace fb {
namespace {

constexpr int kLastEntry = kMaxDifferences - 1;  // holds the last difference found

// "    " + address + six blanks, or in a word zone the word address, "H" or "L" and five blanks.
std::string AddressColumn(int address, bool wordZone) {
  const auto a = static_cast<unsigned>(address);
  if (!wordZone) return "    " + HexUpper(a, 8) + "      ";
  // Two byte addresses share a word: byte 0x1001 gives word 0x800 and, being odd, "L", while
  // 0x1000 gives the same word with "H". The letter takes the place of one blank, so both forms
  // are equally wide.
  return "    " + HexUpper(a / 2, 8) + ((a & 1) ? "L" : "H") + "     ";
}

// name: the catalogue's; the report shows it in the active language.
std::string Banner(const std::string& name) { return " =============== " + ZoneName(name) + " =============== "; }

void AddVerdict(std::vector<std::string>& lines, const std::string& name, const std::string& verdict) {
  lines.push_back(Banner(name));
  lines.emplace_back();
  lines.push_back("    " + verdict);
  lines.emplace_back();
}

struct Markers {
  MsgId before, after;
};

// A zone's section with its differences; entry(i) is entry i's line.
template <class List, class Entry>
void AddDifferences(std::vector<std::string>& lines, const std::string& name, const std::string& header,
                    const List& list, Markers markers, Entry entry) {
  lines.push_back(Banner(name));
  lines.emplace_back();
  lines.push_back(header);
  // Total can exceed what the list holds, so the loop is bounded by the stored entries and never
  // by Total.
  const int held = std::min(list.Count, kMaxDifferences);
  for (int i = 0; i < held; ++i) {
    // With 5000 differences and 4096 held, entries 0 to 4094 are printed, then the count 904, then
    // the last difference. A list that is exactly full has no gap and gets no such note.
    if (i == kLastEntry && held < list.Total) {
      lines.push_back("    .......");
      lines.push_back("    " + Msg(markers.before) + std::to_string(list.Total - held) + Msg(markers.after));
      lines.push_back("    .......");
    }
    lines.push_back(entry(static_cast<std::size_t>(i)));
  }
  lines.emplace_back();
}

}  // namespace

bool IsZoneSelected(const std::array<TContentBox, 4>& boxes, int zone) {
  for (const TContentBox& b : boxes)
    if (b.Checked && b.Tag / 0x1000000 == static_cast<std::uint32_t>(zone)) return true;
  return false;
}

std::vector<std::string> BlankReport(const std::array<tgZoneInfo, kZoneCount>& zones,
                                     const std::array<tgBlankResult, 3>& lists, bool codeTicked,
                                     const std::array<TContentBox, 4>& boxes) {
  std::vector<std::string> lines;
  const std::string header = "    " + Msg(S_BlankAdr) + "        " + Msg(S_BlankData);
  for (int k = 0; k < 3; ++k) {
    const tgZoneInfo& zone = zones[static_cast<std::size_t>(k)];
    const tgBlankResult& list = lists[static_cast<std::size_t>(k)];
    if (list.Count > 0) {
      AddDifferences(lines, zone.Name, header, list, {S_BlankIngnore1, S_BlankIngnore2}, [&](std::size_t i) {
        return AddressColumn(list.Address[i], zone.WordMode) + HexUpper(list.Read[i], 2);
      });
      continue;
    }
    // Zone 0 has a box of its own outside the array, so its tick arrives separately.
    const bool covered = k == 0 ? codeTicked : IsZoneSelected(boxes, k);
    if (zone.Present && covered) AddVerdict(lines, zone.Name, Msg(S_BlankOK));
  }
  return lines;
}

std::vector<std::string> VerifyReport(const std::array<tgZoneInfo, kZoneCount>& zones,
                                      const std::array<tgVerifyResult, kZoneCount>& lists,
                                      bool codeTicked, const std::array<TContentBox, 4>& boxes,
                                      bool codeVerifyPassed, bool configVerifyPassed,
                                      const std::string& configArea) {
  std::vector<std::string> lines;
  const std::string header =
      "    " + Msg(S_VerifyAdr) + "          " + Msg(S_VerifyChipData) + "    " + Msg(S_VerifyBuffData);
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& zone = zones[static_cast<std::size_t>(k)];
    const tgVerifyResult& list = lists[static_cast<std::size_t>(k)];
    if (list.Count > 0) {
      AddDifferences(lines, zone.Name, header, list, {S_VerifyIngnore1, S_VerifyIngnore2}, [&](std::size_t i) {
        return AddressColumn(list.Address[i], zone.WordMode) + HexUpper(list.Read[i], 2) + "           " +
               HexUpper(list.Expected[i], 2);
      });
      continue;
    }
    const bool covered = k == 0 ? codeTicked : IsZoneSelected(boxes, k);
    if (!zone.Present || !covered) continue;
    // Zones 1 and 2 pass by having an empty list. Zones 0 and 3 can fail with an empty list too,
    // because a download verification or MAC check gives a verdict without addresses.
    bool passed = true;
    if (k == 0) passed = codeVerifyPassed;
    if (k == 3) passed = configVerifyPassed;
    AddVerdict(lines, zone.Name, passed ? Msg(S_VerifyOK) : Msg(S_VerifyNotPass) + (k == 3 ? configArea : ""));
  }
  return lines;
}

std::string JoinReportLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The break goes between lines, not after the last: "a" and "" become "a" plus one CR LF, and
    // no lines give an empty text.
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace fb
