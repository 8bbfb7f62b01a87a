#pragma once
// What the main window shows of the current chip, worked out without Qt: the size texts of the
// chip-information pane, the fuse map of PLD chips, the connector adapters, and which operation
// buttons and menu items the chip offers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/common/main_state.h"
#include "fusebay/link/basic_info.h"

namespace fb {

// A zone's size as the pane writes it ("8K Bytes ", "1.5K Words", "300 Bytes" ...); zone 0 and
// 1 carry the trailing blank where zone 2 does not.
std::string ZoneSizeText(std::uint32_t size, bool wordMode, int zone);
// "芯片容量: " + zone 0, then "+" and zone 1 and zone 2 where they are present. A chip whose only
// memory is zone 3 (an encoder's words) shows zone 3 instead.
std::string ChipSizeText(const CBasicInfo& chip);
// The fuses of a PLD chip: zone 0's and, when present, zone 1's (what its JEDEC files hold).
std::uint64_t ChipFuseCount(const CBasicInfo& chip);
// "Fuse: " + ChipFuseCount.
std::string FuseCountText(const CBasicInfo& chip);

// The fuse rows of a PLD chip as the fuse-map editor takes them: pairs of row length and row
// count, ended by 0. nullopt for a chip without a known map (the editor keeps the map it has).
std::optional<std::vector<int>> FuseGeometry(FuseMap map);

// The ten-pin download connector a chip is programmed through: 1 "IDC10_ICP900" .. 5
// "IDC10_PSOC", 0 for any other adapter.
int ConnectorInterfaceType(std::string_view adapter);
// The connector's pin labels 1 to 10 for an interface type 1..5; empty for any other.
std::vector<std::string> ConnectorPinLabels(int interfaceType);

// Visibility of the operation buttons and their menu items for a chip.
struct OperationButtonPlan {
  bool BtnConfig = false, BtnBlank = false, BtnRead = false, BtnProgram = false, BtnVerify = false,
       BtnErase = false, BtnTest = false, BtnBatch = false, BtnProtect = false, BtnUnprotect = false;
  bool menuConfig = false, menuBlank = false, menuRead = false, menuProgram = false, menuVerify = false,
       menuErase = false, menuTest = false, menuBatchProgram = false;
  bool oneTouchEnabled = false;
  bool menuOfflineProjectSave = false;
};
OperationButtonPlan PlanOperationButtons(const CBasicInfo& chip, const ModelFlagsGroup& model);

// The operation-button metrics for a screen width: left pane, button width, first top, pitch,
// and the label columns of the chip-information pane.
struct ButtonMetrics {
  int pane, width, firstTop, pitch, column2, column3;
};
ButtonMetrics MetricsForScreenWidth(int width);

}  // namespace fb
