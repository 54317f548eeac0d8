#!/usr/bin/env bash
# check-needed-deep.sh <program> <library>... [-- <program arguments>]
# Fails when the dynamic section of the program, or of any library it loads (as ldd resolves
# them), names one of the libraries as NEEDED, or when ldd itself lists one. With arguments,
# the program is then copied alone into an empty folder and run there, so it must start with
# none of the build's libraries beside it.
set -u
program=$1
shift
libs=()
while [[ $# -gt 0 && $1 != -- ]]; do libs+=("$1"); shift; done
[[ $# -gt 0 ]] && shift
status=0
loaded=$(ldd "$program") || { echo "ldd failed on $program"; exit 1; }
for lib in "${libs[@]}"; do
  if grep -q "^[[:space:]]*$lib[[:space:]]" <<<"$loaded"; then echo "$program loads $lib"; status=1; fi
done
objects=("$program")
while read -r path; do objects+=("$path"); done < <(sed -n 's/.*=> \(\/[^ ]*\) (.*/\1/p' <<<"$loaded")
for object in "${objects[@]}"; do
  needed=$(readelf -d "$object" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
  for lib in "${libs[@]}"; do
    if grep -qxF "$lib" <<<"$needed"; then echo "$object needs $lib"; status=1; fi
  done
done
[[ ${#objects[@]} -gt 1 ]] || { echo "ldd listed no library for $program"; status=1; }
if [[ $# -gt 0 ]]; then
  alone=$(mktemp -d "${TMPDIR:-/tmp}/needed.XXXXXX")
  trap 'rm -rf "$alone"' EXIT
  cp "$program" "$alone/"
  mkdir -m 700 "$alone/runtime"
  (cd "$alone" && env -u LD_LIBRARY_PATH XDG_RUNTIME_DIR="$alone/runtime" "./$(basename "$program")" "$@") ||
    { echo "$program failed to run alone"; status=1; }
fi
exit $status
