#pragma once
// fusebay-sim: a person's hands on the simulated programmer kept in a state folder — what is in
// the socket, a chip to put in or take out, its contents, the faults to inject, the socket's mode.
// It works on the folder with the simulator's own locking and saving, so a Fusebay running on the
// same folder sees every change and never reads a torn file.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fb::simtool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The folder Fusebay and Vaultdesk keep the simulated programmers in when none is named:
// $XDG_STATE_HOME/fusebay/sim-state (an absolute XDG_STATE_HOME only), else
// ~/.local/state/fusebay/sim-state.
std::filesystem::path DefaultStateFolder();

// One command line (without the program name). Results go to out, messages to err.
int RunSimTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fb::simtool
