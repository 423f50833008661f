#!/usr/bin/env bash
# cmake --install without a package: straight into a prefix it refreshes the MIME database,
# the desktop entries' MIME cache and a hicolor icon cache that is there (a stale one would
# hide the new icon and slow every file dialog); into a DESTDIR (a package being made) it
# leaves them alone. --strip also drops the compiler's notes from the programs.
# Usage: install_test.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A prefix with an icon theme whose cache is older than the install.
prefix=$work/prefix
hicolor=$prefix/share/icons/hicolor
mkdir -p "$hicolor/scalable/apps"
printf '[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n[scalable/apps]\nSize=64\nType=Scalable\n' \
  >"$hicolor/index.theme"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>\n' >"$hicolor/scalable/apps/other.svg"
gtk-update-icon-cache -q -t -f "$hicolor"
if [[ ! -f $hicolor/icon-theme.cache ]] || grep -qa kvor-configurator "$hicolor/icon-theme.cache"; then
  fail "no icon cache without the icon to begin with"
fi

if cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1; then
  [[ -f $prefix/share/mime/application/x-kvor-config.xml ]] || fail "MIME database not refreshed"
  grep -qx 'application/x-kvor-config=kvor-configurator.desktop;' "$prefix/share/applications/mimeinfo.cache" 2>/dev/null ||
    fail "desktop MIME cache not refreshed"
  grep -qa kvor-configurator "$hicolor/icon-theme.cache" || fail "icon cache not refreshed"
  for program in kvorcfg kvor-configurator; do
    sections=$(readelf -SW "$prefix/bin/$program")
    grep -qE ' \.comment ' <<<"$sections" && fail "$program keeps its .comment section"
    grep -qE ' \.symtab ' <<<"$sections" && fail "$program is not stripped"
  done
else
  cat "$work/install.log"
  fail "cmake --install into $prefix"
fi

# Into a DESTDIR nothing but the files themselves.
if DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1; then
  [[ -f $work/stage/usr/share/mime/packages/kvor-configurator.xml ]] || fail "DESTDIR: MIME type not installed"
  for cache in usr/share/mime/mime.cache usr/share/applications/mimeinfo.cache \
    usr/share/icons/hicolor/icon-theme.cache; do
    [[ -e $work/stage/$cache ]] && fail "DESTDIR: $cache made"
  done
  grep -q Refreshing "$work/stage.log" && fail "DESTDIR: refreshed something"
else
  cat "$work/stage.log"
  fail "DESTDIR=... cmake --install"
fi

echo "$failures failed"
((failures == 0))
