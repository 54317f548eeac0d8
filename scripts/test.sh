#!/usr/bin/env bash
# Installs what the build and the tests need, builds the sanitizer test configuration,
# starts the sound server the device tests use and runs every test and fuzz-corpus replay.
# Further arguments go to ctest (for example -R Sound to run only some tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PVX_TEST_BUILD:-$root/build-test}
"$root/scripts/install-deps.sh" --test
# Compressed line tables (-g1 -gz) are all the sanitizers' reports need; full debug information
# in some 170 statically linked test programs made the build folder several gigabytes, more than
# a CI machine's disk may have free.
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVX_SANITIZE=ON -DPVX_TESTS=ON \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -gz -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -gz -DNDEBUG"

# Tests run in a private home so they never touch the user's settings.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pvx-test.XXXXXX")
xvfb_pid=
cleanup() {
  pulseaudio --kill >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  # The server may still be writing its runtime folder while it exits.
  for _ in 1 2 3 4 5; do rm -rf "$scratch" 2>/dev/null && break; sleep 0.2; done
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$root/scripts/start-sound.sh"
# Windows shown for real (tests named *XTest) go to this X server; DISPLAY stays unset for
# every other test, which runs on the offscreen platform.
read -r PVX_XVFB_DISPLAY xvfb_pid < <("$root/scripts/start-xvfb.sh")
export PVX_XVFB_DISPLAY
unset DISPLAY

export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: the sanitizer runtimes of GCC 12 (and of GCC up to 13 and LLVM up
# to 16) read a dynamic TLS block that starts 16 bytes past a page boundary as if it carried a
# glibc header, take a size and address out of the allocator's own bytes, and the leak checker's
# tracer then dies scanning them at exit ("Tracer caught signal 11"). Whether a test meets it
# depends only on where the allocator puts a block, so it comes and goes with the machine.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 "$@"
