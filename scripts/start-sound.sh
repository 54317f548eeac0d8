#!/usr/bin/env bash
# Starts a PulseAudio server with a null sink and a null source for the sound-device tests.
# Needs XDG_RUNTIME_DIR set to a private folder (the test script makes one).
set -euo pipefail
command -v pulseaudio >/dev/null || { echo "pulseaudio missing" >&2; exit 1; }
pulseaudio --check 2>/dev/null && exit 0
pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
  --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=null" \
  --load="module-null-source source_name=nullsrc" >/dev/null 2>&1 || true
for _ in $(seq 50); do pulseaudio --check 2>/dev/null && exit 0; sleep 0.1; done
echo "warning: PulseAudio did not start; sound-device tests will be skipped" >&2
