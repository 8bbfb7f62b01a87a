// fusebay-sim: handles the simulated programmer that Fusebay keeps in a state folder.

#include <iostream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "tools/fusebay_sim/sim_tool.h"
#include "tools/fusebay_sim/terminal_text.h"

int main(int argc, char** argv) {
  // The catalogue is read from the program folder, as Fusebay reads it.
  if (std::string error; !fb::SettleProgramFolder(&error)) {
    std::cerr << "fusebay-sim: " << error << '\n';
    return 1;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  // In the terminal's character set, read and written.
  return fb::simtool::RunSimToolIn(fb::simtool::TerminalCharset(), args, std::cout, std::cerr);
}
