#!/bin/sh
# Builds the program and every test, runs them with ctest, builds and runs
# them again under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes
# the settings reader and the numbered-name rule for 30 seconds.
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAIRVEX_BENCH=ON
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure)

# The toolkit keeps allocations until exit: leak detection stays off.
ASAN_OPTIONS=detect_leaks=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS UBSAN_OPTIONS
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPAIRVEX_SANITIZE=ON
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest -j "$jobs" --output-on-failure)

./scripts/run-fuzz.sh 30
