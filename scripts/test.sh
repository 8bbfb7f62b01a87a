#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threaded tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

# One build of everything (windows included), every test under ASan+UBSan. It is not optimised:
# one unoptimised sanitizer build costs less than an optimised build and a sanitizer build of the
# core, and every test then runs where memory errors show. The optimised program and the
# benchmarks are run.sh's build. Warnings are errors in CI (FUSEBAY_WERROR is on unless a build
# turns it off).
scripts/build.sh build-test -DFUSEBAY_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DFUSEBAY_SANITIZE=address,undefined -DFUSEBAY_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# intercept_tls_get_addr=0: the runtime's record of dynamically allocated TLS is unsound when many
# plug-ins with thread-local data are loaded, and its leak tracer then crashes at exit for some
# memory layouts (the plug-in tests with some build paths); leaks are still checked.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-test && ctest -j "$jobs")

# ThreadSanitizer: only the tests labelled "threads" (the status listener beside the bulk
# loops), and only their targets are built (a test's target has the test's name).
cmake -S . -B build-tsan -G Ninja -DFUSEBAY_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DFUSEBAY_SANITIZE=thread \
  -DFUSEBAY_UI=OFF -DFUSEBAY_BENCH=OFF >/dev/null
mapfile -t tsan_tests < <(cd build-tsan && ctest -L threads -N | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build-tsan -j "$jobs" --target "${tsan_tests[@]}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
(cd build-tsan && ctest -L threads -j "$jobs")
echo "test: all suites passed"
