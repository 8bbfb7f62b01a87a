#!/usr/bin/env bash
# Measures what CI costs: clones the committed tree into a fresh folder and runs .ci/run there,
# pinned to two cores and without the compiler cache, as a clean CI machine would run it.
#   scripts/ci-time.sh [CORES]     CORES: a taskset list, default 0,1
# CI_TIME_KEEP=DIR keeps the log and each build's .ninja_log there, to see where the time goes.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${1:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/clone"
cd "$work/clone"
start=$(date +%s)
CCACHE_DISABLE=1 taskset -c "$cores" bash .ci/run >"$work/log" 2>&1 || {
  tail -n 40 "$work/log"
  echo "ci-time: .ci/run failed after $(( $(date +%s) - start )) s" >&2
  exit 1
}
end=$(date +%s)
if [[ -n ${CI_TIME_KEEP:-} ]]; then
  mkdir -p "$CI_TIME_KEEP"
  cp "$work/log" "$CI_TIME_KEEP/log"
  for b in build-test build-tsan; do
    [[ -f $b/.ninja_log ]] && cp "$b/.ninja_log" "$CI_TIME_KEEP/$b.ninja_log"
  done
fi
tail -n 3 "$work/log"
echo "ci-time: .ci/run passed in $(( end - start )) s on cores $cores"
