#!/usr/bin/env bash
# No product file includes one from a folder above its own. The folders from the bottom up:
#   base, protocol          what everything stands on; the firmware's frames
#   libs                    the file libraries
#   sim                     the simulated programmer
#   platform                our layers for the platform libraries (their simulated backends use sim)
#   fusebay                 the main program
#   vaultdesk, plugins      the offline-project manager; the chip plug-ins
#   tools                   test and build tools
#   bench, fuzz             benchmarks and fuzz targets (they use the tools)
# Folders on one level do not include each other (base and protocol aside). Tests may use
# anything: a test of a library can use a tool to make its input.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
find base protocol libs sim platform fusebay vaultdesk plugins tools bench fuzz -type f \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -not -path '*/tests/*' -not -path '*/testing/*' -print0 |
  xargs -0 grep -HE '^#include "[a-z_]+/' |
  awk '
    BEGIN {
      r["base"] = 0; r["protocol"] = 0; r["libs"] = 1; r["sim"] = 2; r["platform"] = 3; r["fusebay"] = 4
      r["vaultdesk"] = 5; r["plugins"] = 5; r["tools"] = 6; r["bench"] = 7; r["fuzz"] = 7
    }
    {
      split($0, f, "/"); from = f[1]
      match($0, /#include "[a-z_]+\//); to = substr($0, RSTART + 10, RLENGTH - 11)
      if (!(to in r) || from == to) next
      if (r[to] > r[from] || (r[to] == r[from] && r[from] != 0)) { print "upward include: " $0; bad = 1 }
    }
    END { exit bad }'
