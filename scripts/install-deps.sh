#!/usr/bin/env bash
# Installs the Debian packages the build (and, with --test, the tests) need.
# Idempotent: prints nothing and touches nothing when every package is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages-build.txt")
[[ "${1:-}" == "--test" ]] && lists+=("$here/packages-test.txt")

wanted=$(grep -hv '^\s*#' "${lists[@]}" | grep -v '^\s*$')
missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
(( ${#missing[@]} == 0 )) && exit 0

sudo=""
(( EUID != 0 )) && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q >/dev/null
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" >/dev/null
