#!/usr/bin/env bash
# Installs what the build needs, builds VelostraPI and starts it: scripts/run.sh [file]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVX_TESTS=OFF
exec "$root/build/bin/VelostraPI" "$@"
