#pragma once
// fusebay-sim's commands about the programmers themselves rather than their sockets: another
// programmer plugged in beside the first (with a serial number of its own), and a unit's board
// and firmware versions, so that what depends on them (the firmware upgrade) can be tried.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/core/simulator.h"

namespace fb::simtool {

// add-unit, board, firmware.
bool IsUnitCommand(const std::string& command);
// What is wrong with the command's words (the command first), before the folder is opened;
// nullopt when they are right. unitGiven: --unit was given.
std::optional<std::string> UnitCommandUsage(const std::vector<std::string>& words, bool unitGiven);
// Runs it on the folder's simulator; unit: the one --unit names (0 when not given). What it did
// goes to out, why it failed to err; the tool's exit status.
int RunUnitCommand(sim::Simulator& sim, int unit, const std::vector<std::string>& words, std::ostream& out,
                   std::ostream& err);

// The answer to the board query that makes Fusebay read board version 0 to 4.
std::array<std::uint8_t, 2> BoardAnswer(int board);

}  // namespace fb::simtool
