#!/usr/bin/env bash
# Sets up, builds and starts Fusebay on the simulated programmer with the default installation
# tree. Without a display the program runs under Xvfb, saves a screenshot of its main window
# and the path of the PNG is printed. The simulated programmer lives in a state folder of the
# user's, where build/bin/fusebay-sim reaches it; --sim-state on the command line chooses another.
# --vaultdesk (first argument) starts Vaultdesk, the offline-project manager, on the same state,
# whose FLASH and CF card hold demonstration projects (build/bin/vaultdesk-seed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"

program=build/bin/fusebay
name=fusebay
if [ "${1:-}" = --vaultdesk ]; then
  shift
  program=build/bin/vaultdesk
  name=vaultdesk
fi
state_home=${XDG_STATE_HOME:-}
case "$state_home" in /*) ;; *) state_home=$HOME/.local/state ;; esac
sim_args=("--sim-state=$state_home/fusebay/sim-state")
for arg in "$@"; do
  case "$arg" in --sim-state | --sim-state=*) sim_args=() ;; esac
done
# Vaultdesk has projects to show: the default state's FLASH and CF card get demonstration
# projects unless they hold some already.
# Status 3: another program has the programmer; the seed has said which, and a later run seeds it.
if [ ${#sim_args[@]} -gt 0 ] && [ -x build/bin/vaultdesk-seed ]; then
  seeded=0
  build/bin/vaultdesk-seed "${sim_args[@]}" >/dev/null || seeded=$?
  if [ "$seeded" -ne 0 ] && [ "$seeded" -ne 3 ]; then
    echo "run.sh: the demonstration projects could not be stored on the simulated programmer" >&2
  fi
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "${sim_args[@]}" "$@"
fi
mkdir -p build/screenshots
shot=$PWD/build/screenshots/$name-main.png
rm -f "$shot"
xvfb-run -a -s "-screen 0 1600x1000x24" "$program" --screenshot "$shot" "${sim_args[@]}" "$@"
echo "$shot"
