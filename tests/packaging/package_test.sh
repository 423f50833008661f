#!/usr/bin/env bash
# Makes the Debian packages of a build tree (cpack) and checks them (check_debs.sh).
# Usage: package_test.sh BUILD_DIR VERSION [--window]
set -euo pipefail
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
bash "$(dirname "$0")/check_debs.sh" "$work" "$@"
