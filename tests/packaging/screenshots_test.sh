#!/usr/bin/env bash
# The screenshots that the window's AppStream file names are in the repository
# (packaging/screenshots, made by scripts/make-screenshots), each a picture of the window as wide
# as software centres want (620 pixels at least), and no picture there goes unnamed.
# Usage: screenshots_test.sh SOURCE_DIR
set -uo pipefail
src=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
metainfo=$src/packaging/kvor-configurator.metainfo.xml
mapfile -t named < <(sed -n 's|.*<image type="source">@HOMEPAGE@screenshots/\([^<]*\)</image>.*|\1|p' "$metainfo" | sort)
((${#named[@]})) || fail "$metainfo names no screenshot under @HOMEPAGE@screenshots/"
mapfile -t kept < <(cd "$src/packaging/screenshots" && ls | sort)
[[ ${named[*]} == "${kept[*]}" ]] || fail "named: ${named[*]}; in packaging/screenshots: ${kept[*]}"
for name in "${named[@]}"; do
  what=$(file -b "$src/packaging/screenshots/$name" 2>&1)
  if [[ $what =~ ^PNG\ image\ data,\ ([0-9]+)\ x\ ([0-9]+), ]]; then
    ((BASH_REMATCH[1] >= 620)) || fail "$name: ${BASH_REMATCH[1]} pixels wide, fewer than 620"
  else
    fail "$name: $what"
  fi
done
echo "${#named[@]} screenshots, $failures failed"
((failures == 0))
