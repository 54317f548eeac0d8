#!/usr/bin/env bash
# Starts Xvfb on a free display number for the tests that show windows for real.
# Prints "<display> <pid>" (for example ":17 12345"); the caller ends the server.
# An argument gives the screen's size (default 1280x1024).
set -euo pipefail
size=${1:-1280x1024}
command -v Xvfb >/dev/null || { echo "Xvfb missing" >&2; exit 1; }
for n in $(seq 17 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    if [ -e "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
      # A server another start made at the same moment may hold the number: ours then gives up,
      # and the screen that answers is not ours to hand out (nor to end).
      [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ] || break
      echo ":$n $pid"
      exit 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
done
echo "no free X display" >&2
exit 1
