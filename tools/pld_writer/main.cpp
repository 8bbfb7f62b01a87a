// fb_pld_writer epm3032a <file>: writes the simulated EPM3032A's fuse map.
#include <cstdio>
#include <string_view>

#include "tools/pld_writer/pld_writer.h"

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is read only when it exists. Wrong usage exits with 2, a
  // failed write with 1.
  if (argc != 3 || std::string_view(argv[1]) != "epm3032a") {
    std::fprintf(stderr, "usage: fb_pld_writer epm3032a <file>\n");
    return 2;
  }
  if (!pld_writer::WritePldMap(argv[2], pld_writer::Epm3032aMap())) {
    std::fprintf(stderr, "fb_pld_writer: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
