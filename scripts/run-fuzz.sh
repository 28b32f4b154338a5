#!/bin/sh
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a
# bounded time (default 30 seconds each): the settings reader and the
# numbered-name rule from the seed files in fuzz/corpus/, and the opening of
# image files from small pictures written at run time. New inputs go to
# build-fuzz/corpus*/ (the seeds stay as they are); a crash leaves its input
# in build-fuzz/artifacts/ and makes this script fail.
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

mkdir -p build-fuzz/corpus build-fuzz/corpus-images build-fuzz/image-seeds build-fuzz/artifacts
build-fuzz/make_image_seeds build-fuzz/image-seeds
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS UBSAN_OPTIONS
build-fuzz/fuzz_settings -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus fuzz/corpus
# Formats other than JPEG, PNG and TIFF decode in a child process; a decoder
# that dies there only fails that open, which is what this target checks.
# A sanitizer build sets no address-space limit on the child, so huge
# allocations a broken header asks for are refused by the allocator instead.
# A small quarantine keeps the process small, and with it each fork fast.
ASAN_OPTIONS="$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=1024:quarantine_size_mb=8" \
build-fuzz/fuzz_image_load -max_total_time="$seconds" -max_len=65536 -timeout=20 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus-images build-fuzz/image-seeds
