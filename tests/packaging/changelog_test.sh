#!/usr/bin/env bash
# The Debian changelog made from CHANGELOG.md: dpkg reads it, the newest version is the
# package's, lines stay within 80 columns, and a changelog that doesn't fit is refused.
# Usage: changelog_test.sh SOURCE_DIR VERSION
set -uo pipefail
src=$1 version=$2
make=$src/packaging/make-changelog
who="Someone <someone@kvor.invalid>"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The project's own changelog.
if bash "$make" "$src/CHANGELOG.md" kvor-configurator "$version" "$who" "$work/changelog.gz"; then
  zcat "$work/changelog.gz" >"$work/changelog"
  [[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$version" ]] || fail "newest version is not $version"
  [[ $(dpkg-parsechangelog -l "$work/changelog" -S Source) == kvor-configurator ]] || fail "source name"
  wide=$(awk '{ t = $0; if (length($0) - gsub(/[\200-\277]/, "", t) > 80) print }' "$work/changelog")
  [[ -z $wide ]] || fail "lines over 80 columns: $wide"
  # gzip -9n: no name and no time stamp in the header, so that builds are reproducible.
  [[ $(od -An -tx1 -j4 -N4 "$work/changelog.gz" | tr -d ' ') == 00000000 ]] || fail "gzip header has a time stamp"
else
  fail "CHANGELOG.md was refused"
fi

# Two versions, a long item wrapped, Markdown code marks dropped.
cat >"$work/two.md" <<'MD'
# Changelog

Text above the first version.

## 2.1 — 2027-03-04

- `kvorcfg set` takes a very long list of values, so many that this line must be wrapped into two or more lines of the Debian changelog.
- Second change,
  written over two lines.

## 2.0 - 2026-01-31

- First.
MD
if bash "$make" "$work/two.md" kvor-configurator 2.1 "$who" "$work/two.gz"; then
  zcat "$work/two.gz" >"$work/two"
  [[ $(dpkg-parsechangelog -l "$work/two" --format rfc822 --all | sed -n 's/^Version: //p' | paste -sd ' ') == '2.1 2.0' ]] ||
    fail "versions of two.md"
  [[ $(dpkg-parsechangelog -l "$work/two" -S Date) == "Thu, 04 Mar 2027 12:00:00 +0000" ]] || fail "date of 2.1"
  grep -qF '  * kvorcfg set takes' "$work/two" || fail "item with its code marks"
  grep -qF '  * Second change, written over two lines.' "$work/two" || fail "item over two lines"
  [[ $(grep -c '^  \* ' "$work/two") == 3 ]] || fail "three items"
  [[ $(grep -c '^    ' "$work/two") -ge 1 ]] || fail "the long item is not wrapped"
else
  fail "two.md was refused"
fi

# Refused: a version without its entry, a heading without a date, a version without changes.
refuse() {
  local name=$1 pkgversion=$2 text=$3
  printf '%s\n' "$text" >"$work/$name.md"
  if bash "$make" "$work/$name.md" kvor-configurator "$pkgversion" "$who" "$work/$name.gz" 2>/dev/null; then
    fail "$name: accepted"
  fi
  [[ -e $work/$name.gz ]] && fail "$name: written anyway"
}
refuse older 2.2 $'## 2.1 — 2027-03-04\n\n- A change.'
refuse undated 2.1 $'## 2.1\n\n- A change.'
refuse empty 2.1 $'## 2.1 — 2027-03-04\n\n## 2.0 — 2026-01-31\n\n- A change.'
refuse prose 2.1 $'## 2.1 — 2027-03-04\n\nNot a list.'

echo "$failures failed"
((failures == 0))
