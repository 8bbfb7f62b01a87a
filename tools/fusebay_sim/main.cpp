// fusebay-sim: handles the simulated programmer that Fusebay keeps in a state folder.

#include <iostream>
#include <string>
#include <vector>

#include "tools/fusebay_sim/sim_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return fb::simtool::RunSimTool(args, std::cout, std::cerr);
}
