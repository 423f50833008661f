#!/usr/bin/env bash
# Builds the Debian package of a build tree (cpack -G DEB) and checks its contents list
# (dpkg-deb -c) for the given paths, and that its dependencies were worked out from the programs.
# Usage: package_test.sh BUILD_DIR PATH...   (an empty PATH is skipped)
set -euo pipefail
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
debs=("$work"/*.deb)
[[ -f ${debs[0]} ]] || { echo "cpack made no .deb"; cat "$work/cpack.log"; exit 1; }
deb=${debs[0]}
contents=$(dpkg-deb -c "$deb")

status=0
for path in "$@"; do
  [[ -n $path ]] || continue
  if ! grep -qE " \./${path}\$" <<<"$contents"; then
    echo "not in the package: /$path"
    status=1
  fi
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
  if ! grep -q "$library" <<<"$depends"; then
    echo "Depends lacks $library: $depends"
    status=1
  fi
done
if ((status)); then
  echo "$contents"
fi
exit $status
