/*
 * Works out, from a chip's record, the settings that follow a chip selection. File filters are
 * built as "description|patterns" lists, narrowed to the types the chip's data can be saved as,
 * and later rewritten by QtNameFilters into the form Qt's dialogs take. The default operation list
 * is composed from the same DialogDefaultsFor values that preset the dialogs' check boxes, so the
 * two agree. The functions keep no state between calls and depend on nothing but their arguments
 * and constant texts.
 */
#include "fusebay/mainwindow/chip_defaults.h"

#include <algorithm>
#include <initializer_list>

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/option_text.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/data_file_route.h"
#include "fusebay/operations/operation_list.h"

namespace fb {
namespace {

// DataFileTypes also reads its types out of this text, so a pattern added here becomes a known
// file type as well.
constexpr const char* kOpenAll =
    "Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin|S-record File(*.s19,*.mot,*.srec)|*.s19;*.mot;*.srec|"
    "All Support File(*.hex,*.bin,*.otp,*.jed,*.s19)|*.hex;*.bin;*.otp;*.jed;*.s19|All Files(*.*)|*.*";
constexpr const char* kAllFiles = "All Files(*.*)|*.*";

struct FileType {
  const char* filter;
  const char* extension;
};
// The extension is what SavesAs is asked about and the filter is what the user sees, so the two of
// a pair must name the same type.
constexpr FileType kJed{"JED File(*.jed)|*.jed", ".jed"}, kPof{"POF File(*.pof)|*.pof", ".pof"},
    kHex{"Intel Hex File(*.hex)|*.hex", ".hex"}, kBin{"Bin File(*.bin)|*.bin", ".bin"};

// The types of a list that the chip's data are saved as (data_file_route.h), in the list's order:
// a type the save refuses is not offered.
std::string Offered(const CBasicInfo& chip, std::initializer_list<FileType> types, bool allFiles) {
  std::string list;
  for (const FileType& t : types) {
    if (!SavesAs(chip, t.extension)) continue;
    if (!list.empty()) list += '|';
    list += t.filter;
  }
  // The bar separates entries, so it is left out when no type was accepted and this entry comes
  // first.
  if (allFiles) list += list.empty() ? kAllFiles : std::string("|") + kAllFiles;
  return list;
}

void EraseFirst(std::string& text, std::string_view part) {
  if (std::size_t at = text.find(part); at != std::string::npos) text.erase(at, part.size());
}

// Each pass shortens the text, which ends the loop. The part must not be empty: an empty one is
// found at 0 for ever.
void EraseAll(std::string& text, std::string_view part) {
  for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
}

}  // namespace

const char* OpenCommandFilter() {
  return "十六进制文件  (*.hex)|*.hex|二进制文件  (*.bin)|*.bin|HOLTEK OTP文件(*.otp)|*.otp|POF 文件|*.pof|"
         "所有支持的文件(*.hex;*.bin;*.otp,*.jed)|*.hex;*.bin;*.otp;*.jed|所有文件(*.*)|*.*";
}

FileFilters FileFiltersFor(const CBasicInfo& chip) {
  FileFilters f;
  const ChipRules& rules = chip.Rules;
  if (rules.Pld()) {
    // A PLD's own files first, then those of the buffer that holds the design of one that keeps it
    // there.
    f.open = f.save = Offered(chip, {kJed, kPof, kHex, kBin}, true);
  } else if (rules.maker == ChipMaker::Holtek && rules.Mcu()) {
    f.open = "Holtek OTP File(*.otp)|*.otp|All Files(*.*)|*.*";
    f.save = Offered(chip, {kHex, kBin}, false);
  } else {
    f.open = kOpenAll;
    // The order matters beyond looks: the first type that passes becomes saveSuffix below, so a
    // MAX II chip saved as HEX gets "hex" rather than "jed".
    f.save = rules.Has(ChipRule::MaxII) ? Offered(chip, {kHex, kBin, kJed, kPof}, true) : Offered(chip, {kHex, kBin}, false);
  }
  if (rules.Has(ChipRule::RenesasNoBin)) {
    // The leading bar goes with the item, so no empty entry is left between its neighbours.
    constexpr std::string_view kBinItem = "|Bin File(*.bin)|*.bin";
    EraseFirst(f.save, kBinItem);
    EraseFirst(f.open, kBinItem);
    // The combined entry names the type twice, with a semicolon in its patterns and a comma in its
    // description, so both spellings are removed.
    EraseAll(f.open, "*.bin;");
    EraseAll(f.open, "*.bin,");
  }
  // The first type's pattern "*.ext".
  if (const std::size_t bar = f.save.find('|'); bar != std::string::npos && f.save.compare(bar + 1, 2, "*.") == 0) {
    const std::size_t from = bar + 3;
    // For "Intel Hex File(*.hex)|*.hex|..." this cuts "hex". When no separator follows, the count
    // is huge and substr stops at the end of the text. An empty list or "*.*" leaves the default
    // suffix.
    const std::string ext = f.save.substr(from, f.save.find_first_of("|;", from) - from);
    if (!ext.empty() && ext != "*") f.saveSuffix = ext;
  }
  return f;
}

std::vector<std::string> DataFileTypes() {
  std::vector<std::string> types;
  for (std::string_view list : {std::string_view(kOpenAll), std::string_view(OpenCommandFilter()), std::string_view(kJed.filter),
                                std::string_view(kPof.filter)}) {
    // Descriptions and patterns are scanned alike, which is why commas, brackets and blanks end a
    // type too. Repeats are dropped and the order of first appearance is kept.
    for (std::size_t at = 0; (at = list.find("*.", at)) != std::string_view::npos;) {
      at += 2;
      const std::string type(list.substr(at, list.find_first_of("|;,) ", at) - at));
      if (type != "*" && std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
  }
  return types;
}

std::vector<std::string> QtNameFilters(std::string_view filter) {
  std::vector<std::string> out;
  while (!filter.empty()) {
    std::size_t bar = filter.find('|');
    // One turn takes a description and its patterns: "Bin File(*.bin)|*.bin" becomes "Bin File
    // (*.bin)". A last description without a bar yields an empty pattern list.
    std::string_view description = filter.substr(0, bar);
    std::string_view patterns;
    if (bar != std::string_view::npos) {
      filter.remove_prefix(bar + 1);
      bar = filter.find('|');
      patterns = filter.substr(0, bar);
    }
    filter = bar == std::string_view::npos ? std::string_view() : filter.substr(bar + 1);
    std::string list(patterns);
    for (char& c : list)
      if (c == ';') c = ' ';
    // A description often carries its own "(*.hex)"; Qt takes the last parenthesised list as the
    // patterns, so the description's copy goes and the real patterns stand once.
    std::string_view name = description;
    // A bracket is cut only at the very end, so a name such as "POF 文件" stays whole.
    if (!name.empty() && name.back() == ')') {
      if (std::size_t open = name.rfind('('); open != std::string_view::npos) name = name.substr(0, open);
    }
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    out.push_back(std::string(name) + " (" + list + ")");
  }
  return out;
}

void PowerOnRangeFor(const CBasicInfo& chip, int& low, int& high) {
  // Cleared before any early return, so the previous chip's range cannot survive. An adapter text
  // "10~2F" then gives 16 and 47.
  low = high = 0;
  if (!chip.Rules.MotorolaMcu()) return;
  const std::string_view adapter = TrimBlanks(chip.Adapter);
  if (adapter == "0") return;
  const std::size_t tilde = adapter.find('~');
  if (tilde == std::string_view::npos) return;
  const auto first = ParseHexNumber(adapter.substr(0, tilde));
  const auto second = ParseHexNumber(adapter.substr(tilde + 1));
  // A text that does not hold both numbers gives no range rather than half of one.
  if (!first || !second) return;
  low = static_cast<int>(*first);
  high = static_cast<int>(*second);
}

int DefaultFileZone(std::string_view zoneWord) {
  constexpr std::string_view kZones[] = {"代码区", "数一区", "数二区", "配置区"};
  // The word's position in the table is the zone number, so the order is fixed. The match is
  // exact: "数二区" gives 2, and a word with a stray blank gives -1.
  for (int z = 0; z < 4; ++z)
    if (zoneWord == kZones[z]) return z;
  return -1;
}

OperationCodes DefaultOperationList(const CBasicInfo& chip, bool eraseBeforeId) {
  // The list the setup dialog's boxes give in their chip defaults: never a blank check.
  const ChipDialogDefaults d = DialogDefaultsFor(chip);
  // Program and verify are set for every chip; the other steps depend on the record, and
  // eraseBeforeId settles the order of erase and ID read.
  return ComposeAutoList({.program = true,
                          .unProtect = d.unprotect,
                          .erase = d.canErase,
                          .readId = d.canReadId,
                          .blank = false,
                          .verify = true,
                          .protect = d.protect},
                         eraseBeforeId);
}

ChipDialogDefaults DialogDefaultsFor(const CBasicInfo& chip) {
  const bool xc8xx = chip.Rules.Has(ChipRule::Xc8xx);
  // The values are positional and must follow the member order of ChipDialogDefaults. An opcode of
  // 0 means the chip lacks the operation. XC8xx chips get neither box preset; PlanOperationButtons
  // gives them separate protect buttons.
  return {chip.CanErase, chip.CanReadId, chip.Opcode[kOpProtect] > 0 && !xc8xx,
          chip.Opcode[kOpUnprotect] > 0 && !xc8xx};
}

std::string AlgorithmStem(const std::string& file) {
  // Only the last dot counts: "a.b.c" becomes "A.B", and a name without a dot is kept whole.
  std::size_t dot = file.rfind('.');
  return ToUpperAscii(dot == std::string::npos ? file : file.substr(0, dot));
}

std::string PinOffsetNotice(const std::string& chipName, int rows) {
  return Msg(S_Chip_UP_Slot1) + chipName + Msg(S_Chip_UP_Slot2) + std::to_string(rows) + Msg(S_Chip_UP_Slot3) +
         std::string(10, ' ');
}

}  // namespace fb
