#pragma once
// fusebay-sim's "offline" command: the programmer runs a project Vaultdesk stored on its FLASH or
// CF card, as a person starts it on the programmer without the computer, against the chip in the
// socket; without a project, the medium's projects with their menus and quantities.

#include <ostream>
#include <string>
#include <vector>

#include "sim/core/unit.h"

namespace fb::simtool {

inline constexpr const char* kOfflineUsage =
    "  offline flash|cf [PROJECT [ENTRY]]    runs the project as the programmer does offline (its\n"
    "                                        run, or the menu entry of that number or name); without\n"
    "                                        PROJECT: the medium's projects, menus and quantities\n";

// args: the command's own arguments (the medium, project, entry). Results go to out, what went
// wrong to err; the tool's exit code.
int OfflineCommand(sim::Unit& unit, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fb::simtool
