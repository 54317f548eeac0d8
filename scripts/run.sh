#!/usr/bin/env bash
# Installs what the build needs, builds the programs and starts one of them:
#   scripts/run.sh [file]                  VelostraPI, the authoring program
#   scripts/run.sh --reader [file.pvx]     VelostraReader, the reader program
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=VelostraPI
if [ "${1:-}" = "--reader" ]; then
  program=Reader/VelostraReader
  shift
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DPVX_TESTS=OFF
exec "$root/build/bin/$program" "$@"
