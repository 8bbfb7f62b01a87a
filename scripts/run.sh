#!/usr/bin/env bash
# Sets up, builds and starts Fusebay on the simulated programmer with the default installation
# tree. Without a display the program runs under Xvfb, saves a screenshot of its main window
# and the path of the PNG is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"

program=build/bin/fusebay
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
mkdir -p build/screenshots
shot=$PWD/build/screenshots/fusebay-main.png
rm -f "$shot"
xvfb-run -a -s "-screen 0 1600x1000x24" "$program" --screenshot "$shot" "$@"
echo "$shot"
