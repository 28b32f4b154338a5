#!/bin/sh
# Builds the settings/numbered-name fuzz target with clang into build-fuzz/
# and runs it for a bounded time (default 30 seconds), starting from the seed
# files in fuzz/corpus/. New inputs go to build-fuzz/corpus/ (the seeds stay
# as they are); a crash leaves its input in build-fuzz/artifacts/ and makes
# this script fail.
#   scripts/run-fuzz.sh [seconds]
# Needs clang and libclang-rt-14-dev (Debian 12).
set -e
seconds=${1:-30}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$(nproc)"

mkdir -p build-fuzz/corpus build-fuzz/artifacts
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS UBSAN_OPTIONS
build-fuzz/fuzz_settings -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus fuzz/corpus
