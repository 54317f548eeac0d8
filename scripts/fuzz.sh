#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 and libFuzzer in build-fuzz/ and runs one of them:
#   scripts/fuzz.sh <target> [seconds]     (targets: ls fuzz/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1; secs=${2:-60}
"$root/scripts/install-deps.sh" --test
CC=clang-14 CXX=clang++-14 "$root/scripts/build.sh" "$root/build-fuzz" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVX_FUZZ=ON -DPVX_TESTS=OFF
# The same TLS interceptor fault as in the test build (see scripts/test.sh) is in clang-14's runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0
work=$root/build-fuzz/corpus-$target
mkdir -p "$work"
"$root/build-fuzz/fuzz/fuzz_$target" -max_total_time="$secs" "$work" "$root/fuzz/$target/corpus"
