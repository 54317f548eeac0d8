#!/usr/bin/env bash
# check-needed-deep.sh <program> <library>...
# Fails when the dynamic section of the program, or of any library it loads (as ldd resolves
# them), names one of the libraries as NEEDED, or when ldd itself lists one.
set -u
program=$1
shift
status=0
loaded=$(ldd "$program") || { echo "ldd failed on $program"; exit 1; }
for lib in "$@"; do
  if grep -q "^[[:space:]]*$lib[[:space:]]" <<<"$loaded"; then echo "$program loads $lib"; status=1; fi
done
objects=("$program")
while read -r path; do objects+=("$path"); done < <(sed -n 's/.*=> \(\/[^ ]*\) (.*/\1/p' <<<"$loaded")
for object in "${objects[@]}"; do
  needed=$(readelf -d "$object" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
  for lib in "$@"; do
    if grep -qxF "$lib" <<<"$needed"; then echo "$object needs $lib"; status=1; fi
  done
done
[[ ${#objects[@]} -gt 1 ]] || { echo "ldd listed no library for $program"; status=1; }
exit $status
