#!/usr/bin/env bash
# Configures and builds one build folder: build.sh <folder> [cmake options...]
# PVX_JOBS caps the parallel compile jobs (default: one per core), for builds that share a machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -- -j"${PVX_JOBS:-$(nproc)}"
