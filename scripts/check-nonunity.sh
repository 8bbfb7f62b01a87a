#!/usr/bin/env bash
# Builds everything once with every source file as a unit of its own and no precompiled headers:
# a file that leans on an include or a file-local name of its batch mates in the usual build
# fails here. Run it before landing: check-nonunity.sh [JOBS] (nproc by default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
case "$jobs" in
  '' | *[!0-9]* | 0) echo "check-nonunity: JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac
scripts/setup.sh
cmake -S . -B build-nonunity -G Ninja -DFUSEBAY_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DFUSEBAY_UNITY=OFF -DFUSEBAY_UNITY_TESTS=OFF -DFUSEBAY_PCH=OFF -DFUSEBAY_BENCH=ON >/dev/null
cmake --build build-nonunity -j "$jobs"
echo "check-nonunity: every file builds on its own"
