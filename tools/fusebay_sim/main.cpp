// fusebay-sim: handles the simulated programmer that Fusebay keeps in a state folder.

#include <iostream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "tools/fusebay_sim/sim_tool.h"

int main(int argc, char** argv) {
  // The catalogue is read from the program folder, as Fusebay reads it.
  if (std::string error; !fb::SettleProgramFolder(&error)) {
    std::cerr << "fusebay-sim: " << error << '\n';
    return 1;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  return fb::simtool::RunSimTool(args, std::cout, std::cerr);
}
