#!/usr/bin/env bash
# Measures what CI costs: clones the committed tree into a fresh folder and runs .ci/run there,
# pinned to two cores and without the compiler cache, as a clean CI machine would run it.
#   scripts/ci-time.sh [CORES]     CORES: a taskset list, default 0,1
# CI_TIME_KEEP=DIR keeps the log, ctest's own logs and each build's .ninja_log there, passed or
# failed, to see where the time goes or what failed.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${1:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/clone"
cd "$work/clone"
start=$(date +%s)
status=0
CCACHE_DISABLE=1 taskset -c "$cores" bash .ci/run >"$work/log" 2>&1 || status=$?
end=$(date +%s)
if [[ -n ${CI_TIME_KEEP:-} ]]; then
  mkdir -p "$CI_TIME_KEEP"
  cp "$work/log" "$CI_TIME_KEEP/log"
  for b in build-test build-tsan; do
    [[ -f $b/.ninja_log ]] && cp "$b/.ninja_log" "$CI_TIME_KEEP/$b.ninja_log"
  done
  [[ -d build-test/Testing/Temporary ]] && cp -r build-test/Testing/Temporary "$CI_TIME_KEEP/ctest"
fi
if [[ $status -ne 0 ]]; then
  tail -n 40 "$work/log"
  echo "ci-time: .ci/run failed after $(( end - start )) s" >&2
  exit 1
fi
tail -n 3 "$work/log"
echo "ci-time: .ci/run passed in $(( end - start )) s on cores $cores"
