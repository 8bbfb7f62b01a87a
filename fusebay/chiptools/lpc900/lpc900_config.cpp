/*
 * Translates between the bytes of an LPC900 configuration zone and the states of dialog controls.
 * Lpc900Table builds the description of one dialog, binding each button and box to a byte, a mask
 * and a value; DecodeLpc900Config and EncodeLpc900Config both walk that table, so the states are
 * matched to groups and boxes by position and have to be used with the table they were decoded
 * with. Encoding works on a copy of the zone and never changes its size. CLpc900SectorFlags
 * separately holds the security bytes behind the general dialog's sector selector.
 */
#include "fusebay/chiptools/lpc900/lpc900_config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace fb {
namespace {

// The security byte of sector k is zone byte 4 + k, after the two configuration bytes, the boot
// vector and the status byte.
constexpr std::size_t kSecurityAt = 4;
constexpr std::uint8_t kFlagBits = kSecMovc | kSecProgram | kSecIsp;

// A two-button group: the first checked when the bit is 1.
Lpc900RadioGroup Pair(const char* group, const char* on, const char* onCaption, const char* off,
                      const char* offCaption, int byte, std::uint8_t bit) {
  // The mask is a single bit, so one of the two buttons matches whatever the zone holds, and the
  // default of 0 is not needed. A byte the zone lacks reads as 0 and checks the second button.
  return {group, group, {{on, onCaption, {{byte, bit, bit}}}, {off, offCaption, {{byte, bit, 0}}}}, 0};
}

Lpc900RadioGroup Enable(const char* group, const char* on, const char* off, int byte, std::uint8_t bit) {
  return Pair(group, on, "使能", off, "禁止", byte, bit);
}

Lpc900RadioGroup Watchdog(int byte, std::uint8_t bit) {
  return Pair("WDTE", "rdbWDTEnable", "WDT 使能", "rdbWDTDisable", "WDT 禁止", byte, bit);
}

Lpc900RadioGroup WatchdogSafety(int byte, std::uint8_t bit) {
  return Pair("WDSE", "rdbWDSEnable", "WDS 使能", "rdbWDSDisable", "WDS 禁止", byte, bit);
}

// The oscillator code in UCFG1 bits 2-0; `six` adds the three crystal ranges.
Lpc900RadioGroup Oscillator(bool six, const char* highCaption, int defaultChoice) {
  auto code = [](const char* name, const char* caption, std::uint8_t c) {
    return Lpc900Choice{name, caption, {{0, 0x07, c}}};
  };
  // Codes 5 and 6 have no button, nor have 0 to 2 when `six` is false. Such a zone shows
  // defaultChoice, and encoding that state writes the default button's code: with kInner, a 5
  // becomes 3.
  Lpc900RadioGroup g{"振荡器类型", "振荡器类型", {}, defaultChoice};
  g.choices = {code("rdbOutFreq", "外部时钟输入", 7), code("rdbWDFreq", "看门狗振荡器", 4),
               code("rdbInnerFreq", "内部RC振荡器", 3)};
  if (six)
    g.choices.insert(g.choices.end(), {code("rdbLowFreq", "20K～100KHz", 2), code("rdbMidFreq", "100K～4MHz", 1),
                                       code("rdbHeiFreq", highCaption, 0)});
  return g;
}

std::vector<Lpc900Box> StatusBoxes(const char* bootName, const char* bootCaption, const char* awCaption) {
  return {{bootName, bootCaption, 3, 0x01},
          {"ckbDCCP", "DCCP = 1", 3, 0x80},
          {"ckbCWP", "CWP = 1", 3, 0x40},
          {"ckbAWE", awCaption, 3, 0x20}};
}

// An index into the choices of Oscillator, so the order of its first three buttons has to stay as
// it is.
constexpr int kInner = 2;  // the internal RC button: the per-family dialogs' default

bool Matches(const Lpc900Choice& c, std::span<const std::uint8_t> zone) {
  for (const Lpc900Bits& b : c.bits) {
    const std::uint8_t v = static_cast<std::size_t>(b.byte) < zone.size() ? zone[static_cast<std::size_t>(b.byte)] : 0;
    if ((v & b.mask) != b.value) return false;
  }
  return true;
}

// Bits outside the mask survive: 0xFF with mask 0x07 and value 3 becomes 0xFB. A byte the zone
// does not have is skipped, not appended.
void Put(std::vector<std::uint8_t>& zone, int byte, std::uint8_t mask, std::uint8_t value) {
  if (byte < 0 || static_cast<std::size_t>(byte) >= zone.size()) return;
  auto& z = zone[static_cast<std::size_t>(byte)];
  z = static_cast<std::uint8_t>((z & ~mask) | (value & mask));
}

std::optional<std::uint8_t> ParseBootVector(const std::string& text, bool emptyIsZero) {
  if (text.empty()) return emptyIsZero ? std::optional<std::uint8_t>(0) : std::nullopt;
  // Eight hex digits still fit a 32-bit value. Only the low byte is kept in the end, so "1F3"
  // gives 0xF3.
  if (text.size() > 8) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

Lpc900DialogTable Lpc900Table(Lpc900Form dialog, int subFamily, bool lpc954) {
  Lpc900DialogTable t;
  switch (dialog) {
    case Lpc900Form::Config900:
      t = {"TfrmConfig900", "配置字设置", {}, StatusBoxes("ckbBootStatus", "Status Byte.0 =1", "AWE = 1"), 0, 0xFF, 0xFF, true};
      t.groups = {Watchdog(0, 0x80),
                  Pair("复位控制", "rdbInnerReset", "外部复位", "rdbOuterReset", "内部复位", 0, 0x40),
                  Enable("掉电检测", "rdbCheckVolEnable", "rdbCheckVolDisable", 0, 0x20),
                  WatchdogSafety(0, 0x10),
                  Oscillator(true, subFamily == 4 ? "4M～18MHz" : "4M～12MHz", 0)};
      break;
    case Lpc900Form::Lpc98x:
      // The same control can sit on other bits in another dialog: here the watchdog is bit 7 of
      // byte 1, and bit 7 of byte 0 doubles the RC output. Bindings cannot be copied between
      // cases.
      t = {"TfrmCfgLPC98X", "P89LPC98X", {}, StatusBoxes("chkBSB1", "BSB = 1", "AWP = 1"), 8};
      t.rowsFollowSectors = true;
      t.groups = {Watchdog(1, 0x80),
                  Enable("外部复位", "rdbResetEnable", "rdbResetDisable", 0, 0x40),
                  Enable("内部RC晶振输出2倍频率", "rdbCheckRCEnable", "rdbCheckRCDisable", 0, 0x80),
                  WatchdogSafety(1, 0x02),
                  Pair("BOE0", "rdbBOE01", "1", "rdbBOE00", "0", 0, 0x08),
                  Pair("BOE1", "rdbBOE11", "1", "rdbBOE10", "0", 0, 0x10),
                  Pair("BOE2", "rdbBOE21", "1", "rdbBOE20", "0", 0, 0x20),
                  Oscillator(true, "4M～18MHz", kInner)};
      break;
    case Lpc900Form::Lpc952: {
      t = {"TfrmCfgLPC952", "P89LPC952/954", {}, StatusBoxes("chkBSB1", "BSB = 1", "AWP = 1"), lpc954 ? 16 : 8};
      // UCFG1 bit 6 is the high bit of the mode, UCFG2 bit 0 the low one, read and written alike.
      auto mode = [](const char* name, const char* caption, std::uint8_t high, std::uint8_t low) {
        return Lpc900Choice{name, caption, {{0, 0x40, high}, {1, 0x01, low}}};
      };
      Lpc900RadioGroup resetPin{"复位脚模式", "复位脚模式",
                                {mode("rdbCheckRPE1", "通用输入", 0, 0), mode("rdbCheckRPE2", "复位输入", 0, 1),
                                 mode("rdbCheckRPE3", "双向开漏复位", 0x40, 0), mode("rdbCheckRPE4", "复位输出", 0x40, 1)},
                                0};
      t.groups = {Watchdog(0, 0x80),
                  resetPin,
                  Enable("掉电检测", "rdbCheckPowerEnable", "rdbCheckPowerDisable", 0, 0x20),
                  WatchdogSafety(0, 0x10),
                  Enable("内部RC晶振输出2倍频率", "rdbCheckRCEnable", "rdbCheckRCDisable", 0, 0x08),
                  Pair("DBG", "rdbCheckDbg1", "1", "rdbCheckDbg0", "0", 1, 0x20),
                  Oscillator(true, "4M～18MHz", kInner)};
      break;
    }
    case Lpc900Form::Lpc9102:
      t = {"TfrmCfgLPC9102", "P89LPC9102", {}, StatusBoxes("chkBSB1", "BSB = 1", "AWP = 1"), 4};
      t.groups = {Watchdog(0, 0x80),
                  Enable("外部复位", "rdbResetEnable", "rdbResetDisable", 0, 0x40),
                  Enable("掉电检测", "rdbPowerEnable", "rdbPowerDisable", 0, 0x20),
                  WatchdogSafety(0, 0x10),
                  Enable("内部RC晶振输出2倍频率", "rdbCheckRCEnable", "rdbCheckRCDisable", 0, 0x08),
                  Oscillator(false, "", kInner)};
      break;
    case Lpc900Form::Lpc9151: {
      t = {"TfrmCfgLpc9151", "P89LPC9151/9321", {}, StatusBoxes("chkBSB1", "BSB = 1", "AWP = 1"), 8};
      t.rowsFollowSectors = true;
      // The level is held in bits 3 and 5 together, hence mask 0x28. With both bits 0 no button
      // matches, so the first one, 2.2 V, is shown and encoding writes 0x08.
      Lpc900RadioGroup level{"BOD复位", "BOD复位",
                             {{"rdbBOE01", "2.2 V", {{0, 0x28, 0x08}}},
                              {"rdbBOE10", "2.4 V", {{0, 0x28, 0x20}}},
                              {"rdbBOE11", "3.0 V", {{0, 0x28, 0x28}}}},
                             0};
      t.groups = {Watchdog(0, 0x80),
                  Enable("外部复位", "rdbResetEnable", "rdbResetDisable", 0, 0x40),
                  Enable("内部RC晶振输出2倍频率", "rdbCheckRCEnable", "rdbCheckRCDisable", 1, 0x80),
                  WatchdogSafety(0, 0x10),
                  level,
                  Oscillator(subFamily != 7, "4M～18MHz", kInner)};
      break;
    }
  }
  return t;
}

// With 8 rows, 9 sectors give -1. For 2 sectors a dialog that follows the sectors shows 2 rows,
// the others all 8; a sector count of 0 still leaves one row.
int Lpc900ShownRows(const Lpc900DialogTable& t, int sectors) {
  if (t.generalDialog) return 0;
  if (sectors > t.securityRows) return -1;
  return t.rowsFollowSectors ? std::max(sectors, 1) : t.securityRows;
}

Lpc900ConfigState DecodeLpc900Config(const Lpc900DialogTable& t, std::span<const std::uint8_t> zone, int sectors) {
  Lpc900ConfigState s;
  for (const Lpc900RadioGroup& g : t.groups) {
    int checked = g.defaultChoice;
    for (std::size_t i = 0; i < g.choices.size(); ++i)
      if (Matches(g.choices[i], zone)) {
        checked = static_cast<int>(i);
        break;
      }
    s.choice.push_back(checked);
  }
  auto at = [&](std::size_t i) -> std::uint8_t { return i < zone.size() ? zone[i] : 0; };
  for (const Lpc900Box& b : t.boxes) s.boxes.push_back((at(static_cast<std::size_t>(b.byte)) & b.mask) != 0);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", at(2));
  s.bootVector = digits;
  // A per-family dialog gets flags for all its rows, hidden ones included; EncodeLpc900Config
  // leaves the hidden ones out through shownRows.
  const std::size_t rows = t.generalDialog ? static_cast<std::size_t>(std::max(sectors, 0)) : static_cast<std::size_t>(t.securityRows);
  for (std::size_t k = 0; k < rows; ++k) s.flags.push_back(at(kSecurityAt + k) & kFlagBits);
  return s;
}

std::optional<std::vector<std::uint8_t>> EncodeLpc900Config(const Lpc900DialogTable& t, const Lpc900ConfigState& s,
                                                            std::span<const std::uint8_t> zone, int shownRows) {
  std::vector<std::uint8_t> out(zone.begin(), zone.end());
  bool bootTicked = false;
  for (std::size_t i = 0; i < t.boxes.size() && i < s.boxes.size(); ++i)
    if (t.boxes[i].byte == 3 && t.boxes[i].mask == 0x01) bootTicked = s.boxes[i];
  const auto boot = ParseBootVector(s.bootVector, t.generalDialog);
  // The text is checked even when the general dialog's boot box is unticked and the vector would
  // not be written.
  if (!boot) return std::nullopt;
  // Has to come before the controls write their bits. For the per-family dialogs both masks are 0
  // and nothing changes; in the general dialog, bits without a control, such as bit 3 of byte 0,
  // end as 0.
  Put(out, 0, t.clearByte0, 0);
  Put(out, 3, t.clearByte3, 0);
  for (std::size_t g = 0; g < t.groups.size() && g < s.choice.size(); ++g) {
    const auto& choices = t.groups[g].choices;
    // A choice of -1 turns into a huge index here and is skipped by the next check, so the group
    // writes nothing.
    const std::size_t c = static_cast<std::size_t>(s.choice[g]);
    if (c >= choices.size()) continue;
    for (const Lpc900Bits& b : choices[c].bits) Put(out, b.byte, b.mask, b.value);
  }
  for (std::size_t i = 0; i < t.boxes.size() && i < s.boxes.size(); ++i)
    Put(out, t.boxes[i].byte, t.boxes[i].mask, s.boxes[i] ? t.boxes[i].mask : 0);
  // The general dialog replaces the boot vector only when its status bit 0 box is ticked;
  // otherwise byte 2 keeps its old value.
  if (!t.generalDialog || bootTicked) Put(out, 2, 0xFF, *boot);
  if (t.generalDialog) {
    for (std::size_t k = 0; k < s.flags.size() && kSecurityAt + k < out.size(); ++k) out[kSecurityAt + k] = s.flags[k];
  } else {
    // Only the three flag bits change here: 0xF8 with flags 0x05 becomes 0xFD, where the general
    // branch above would store 0x05. A shownRows of -1 writes no row.
    for (std::size_t k = 0; k < s.flags.size() && k < static_cast<std::size_t>(std::max(shownRows, 0)); ++k)
      Put(out, static_cast<int>(kSecurityAt + k), kFlagBits, s.flags[k]);
  }
  return out;
}

void CLpc900SectorFlags::Load(std::span<const std::uint8_t> zone, int sectors) {
  sectors_ = std::max(sectors, 0);
  const std::size_t stored = zone.size() > kSecurityAt ? zone.size() - kSecurityAt : 0;
  // One entry more than the sectors is reserved so that "All Sectors" has a slot of its own even
  // when the zone ends with the last sector: 12 zone bytes and 8 sectors give 8 stored bytes but 9
  // entries.
  entries_.assign(std::max(stored, static_cast<std::size_t>(sectors_) + 1), 0);
  for (std::size_t k = 0; k < stored; ++k) entries_[k] = zone[kSecurityAt + k];
}

int CLpc900SectorFlags::InitialItem() const {
  // Also covers an object not loaded yet, whose entries_ is empty and must not be read at index 0.
  if (sectors_ == 0) return 0;
  const bool same = std::all_of(entries_.begin(), entries_.begin() + sectors_, [&](std::uint8_t e) { return e == entries_[0]; });
  return same ? sectors_ : 0;
}

std::uint8_t CLpc900SectorFlags::Flags(int item) const {
  return item >= 0 && static_cast<std::size_t>(item) < entries_.size() ? entries_[static_cast<std::size_t>(item)] : 0;
}

void CLpc900SectorFlags::Store(int item, std::uint8_t flags) {
  if (item < 0 || static_cast<std::size_t>(item) >= entries_.size()) return;
  entries_[static_cast<std::size_t>(item)] = flags;
  // Storing one sector leaves the "All Sectors" entry as it was; the copying goes only from that
  // entry to the sectors.
  if (item == sectors_) std::fill(entries_.begin(), entries_.begin() + sectors_, flags);
}

}  // namespace fb
