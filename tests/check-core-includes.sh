#!/usr/bin/env bash
# check-core-includes.sh <source dir>
# The document layer (core/) stands below the windows: none of its sources includes a header of
# ui/ or controls/. Its tests may drive it with what the windows hand in, so tests/ folders are
# not checked.
set -u
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](ui|controls)/' "$1/core" \
          --include='*.h' --include='*.cpp' | grep -v '/tests/')
if [[ -n $found ]]; then
  echo "core/ includes window headers:"
  echo "$found"
  exit 1
fi
exit 0
