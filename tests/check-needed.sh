#!/usr/bin/env bash
# check-needed.sh <program> <library>... -- <program arguments>
# Fails when the program's dynamic section names one of the libraries as NEEDED, then runs the
# program with the build's bin/ out of reach, so it must start without them.
set -u
program=$1
shift
status=0
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
while [[ $# -gt 0 && $1 != -- ]]; do
  if grep -qxF "$1" <<<"$needed"; then echo "$program needs $1"; status=1; fi
  shift
done
[[ $# -gt 0 ]] && shift
env -u LD_LIBRARY_PATH "$program" "$@" || { echo "$program failed to run"; status=1; }
exit $status
