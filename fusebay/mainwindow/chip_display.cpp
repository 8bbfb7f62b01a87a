/*
 * Derives what the main window shows for the current chip from its record: size and fuse texts,
 * PLD fuse rows, connector labels and button visibility. Sizes are formatted zone by zone and
 * joined. An adapter name becomes an interface number, and that number later selects the pin
 * labels from the same table. Button visibility starts from a broad set that the chip's
 * capabilities then cut down, so the order of those steps matters.
 */
#include "fusebay/mainwindow/chip_display.h"

#include <algorithm>

#include "base/messages.h"

namespace fb {
namespace {

// Entry i of pins labels connector pin i + 1.
struct Connector {
  std::string_view adapter;
  const char* pins[10];
};

// A row's position plus one is its interface type, so moving a row renumbers the connectors; new
// rows belong at the end.
constexpr Connector kConnectors[] = {
    {"IDC10_ICP900", {"VDD", "NC", "GND", "NC", "RST", "NC", "PCL(P0.5)", "NC", "PDA(P0.4)", "NC"}},
    {"IDC10_ICP24", {"VCC", "NC", "GND", "NC", "SDK", "NC", "SDA", "NC", "NC", "NC"}},
    {"IDC10_ICP25", {"VCC", "WP", "GND", "SCK", "SI", "HOLD", "SO", "CS", "NC", "NC"}},
    {"IDC10_ICP93", {"VCC", "NC", "GND", "ORG", "DI", "SK", "DO", "CS", "NC", "NC"}},
    {"IDC10_PSOC", {"VDD", "NC", "GND", "NC", "XRES", "NC", "SCLK(P1.1)", "NC", "SDA(P1.0)", "NC"}},
};

}  // namespace

std::string ZoneSizeText(std::uint32_t size, bool wordMode, int zone) {
  // Word zones count two buffer bytes a unit.
  const std::uint32_t unitK = wordMode ? 2048 : 1024;
  const std::string unit = wordMode ? "Words" : "Bytes";
  const std::uint32_t k = size / unitK, r = size % unitK;
  // The trailing blank: byte zones 0 and 1, word zone 0.
  const std::string blank = (zone == 0 || (zone == 1 && !wordMode)) ? " " : "";
  if (r == 0) {
    // Megabytes appear for zone 0 alone and above 1024K: 2048K is written "2M", while exactly
    // 1024K stays "1024K".
    if (zone == 0 && k > 1024 && k % 1024 == 0) return std::to_string(k / 1024) + "M " + unit + blank;
    return std::to_string(k) + "K " + unit + blank;
  }
  // Tested before the small sizes, so 512 bytes read "0.5K Bytes" and not "512 Bytes".
  if (r == unitK / 2) return std::to_string(k) + ".5K " + unit;
  // The remainder is in buffer bytes and is halved for words: a word zone of 2100 bytes has k = 1
  // and r = 52, giving "1K Words +26 Words".
  const std::uint32_t rest = wordMode ? r / 2 : r;
  if (size < unitK) return std::to_string(rest) + " " + unit;
  return std::to_string(k) + "K " + unit + " +" + std::to_string(rest) + " " + unit;
}

std::string ChipSizeText(const CBasicInfo& chip) {
  std::string text = Msg(S_ChipSize);
  const auto& zones = chip.Zone;
  // Zone 3 is otherwise the configuration beside the memory; here it is the memory, and an absent
  // zone 0 would call the chip empty.
  if (!zones[0].Present && zones[0].Size == 0 && !zones[1].Present && !zones[2].Present && zones[3].Present)
    return text + ZoneSizeText(static_cast<std::uint32_t>(zones[3].Size), zones[3].WordMode, 3);
  for (int z = 0; z < 3; ++z) {
    const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(z)];
    // Zone 0 is written even when absent, so the text always has a first term for the plus signs
    // to follow.
    if (z > 0 && !zone.Present) continue;
    if (z > 0) text += "+";
    text += ZoneSizeText(static_cast<std::uint32_t>(zone.Size), zone.WordMode, z);
  }
  return text;
}

std::uint64_t ChipFuseCount(const CBasicInfo& chip) {
  // A negative size counts as 0; cast directly, it would become a huge fuse count.
  std::uint64_t fuses = static_cast<std::uint32_t>(std::max(chip.Zone[0].Size, 0));
  if (chip.Zone[1].Present) fuses += static_cast<std::uint32_t>(std::max(chip.Zone[1].Size, 0));
  return fuses;
}

std::string FuseCountText(const CBasicInfo& chip) { return "Fuse: " + std::to_string(ChipFuseCount(chip)); }

std::optional<std::vector<int>> FuseGeometry(FuseMap map) {
  // The pairs add up to the device's fuse count: 32 x 64 + 8 + 64 + 8 + 64 + 2 = 2194. A changed
  // row shifts every fuse after it.
  const std::vector<int> gal16 = {32, 64, 8, 1, 64, 1, 8, 1, 64, 1, 2, 1};
  // Takes its rows by value, so the end mark goes on a copy and gal16 can serve two cases.
  auto ended = [](std::vector<int> rows) {
    rows.push_back(0);
    return rows;
  };
  switch (map) {
    case FuseMap::Gal16v8: return ended(gal16);
    case FuseMap::Atf16lv8c: {
      std::vector<int> rows = gal16;
      rows.insert(rows.end(), {1, 1});
      return ended(rows);
    }
    case FuseMap::Gal20v8: return ended({40, 64, 8, 1, 64, 1, 8, 1, 64, 1, 2, 1});
    case FuseMap::Gal22v10: return ended({44, 132, 20, 1, 64, 1});
    case FuseMap::None: break;
  }
  return std::nullopt;
}

int ConnectorInterfaceType(std::string_view adapter) {
  for (std::size_t i = 0; i < std::size(kConnectors); ++i)
    if (kConnectors[i].adapter == adapter) return static_cast<int>(i) + 1;
  return 0;
}

std::vector<std::string> ConnectorPinLabels(int interfaceType) {
  // Type 0, which ConnectorInterfaceType gives for an unknown adapter, stops here before it could
  // index row -1.
  if (interfaceType < 1 || interfaceType > static_cast<int>(std::size(kConnectors))) return {};
  const Connector& c = kConnectors[interfaceType - 1];
  return std::vector<std::string>(std::begin(c.pins), std::end(c.pins));
}

OperationButtonPlan PlanOperationButtons(const CBasicInfo& chip, const ModelFlagsGroup& model) {
  OperationButtonPlan p;
  const ChipRules& rules = chip.Rules;
  const ChipCapabilities& caps = chip.Capabilities;
  if (rules.TestOnly()) {
    p.BtnTest = true;
    p.menuTest = true;
  } else {
    p.BtnConfig = p.BtnBlank = p.BtnRead = p.BtnProgram = p.BtnVerify = p.BtnErase = true;
    p.BtnBatch = model.CanBatch;
    p.menuConfig = p.menuBlank = p.menuRead = p.menuProgram = p.menuVerify = p.menuErase = true;
    p.menuBatchProgram = model.CanBatch;
    p.oneTouchEnabled = true;
  }
  // Without blankMenu both the button and the menu item go; blankCheck further down takes away the
  // button alone.
  if (!caps.blankMenu) p.BtnBlank = p.menuBlank = false;
  // Erase and configuration are assigned from the record, replacing whatever the branches above
  // set, while the later steps can only switch a button off.
  p.BtnErase = p.menuErase = chip.CanErase;
  p.BtnConfig = p.menuConfig = chip.HasConfigFile;
  // Both buttons hang on the protect opcode alone. DialogDefaultsFor leaves these chips' protect
  // boxes unset, so these buttons are their way to the operation.
  p.BtnProtect = p.BtnUnprotect = rules.Has(ChipRule::Xc8xx) && chip.Opcode[kOpProtect] > 0;
  // Chips that cannot be read back offer no read, blank-check or verify button; their menu items
  // stay.
  p.BtnBlank = p.BtnBlank && caps.blankCheck;
  p.BtnRead = p.BtnRead && caps.read;
  p.BtnVerify = p.BtnVerify && caps.verify;
  p.menuOfflineProjectSave = model.CanOffline;
  return p;
}

ButtonMetrics MetricsForScreenWidth(int width) {
  // The values fill ButtonMetrics by position, and a width of exactly 900 takes the larger set.
  return width >= 900 ? ButtonMetrics{160, 130, 17, 54, 316, 616} : ButtonMetrics{130, 100, 13, 48, 250, 450};
}

}  // namespace fb
