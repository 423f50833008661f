#!/usr/bin/env bash
# Checks the Debian packages in a folder as a Debian user would meet them, without installing
# them: their contents and dependencies, lintian (no error, no warning, none of the hardening
# tags even at the pedantic level), the man pages, the AppStream metadata, the desktop entry,
# the bash completion, and on an unpacked copy the MIME type of .kcfg files, its default
# application and the desktop entry starting the window with a file.
# Usage: check_debs.sh DEB_DIR VERSION [--window] [--arch ARCH]
#   --window: the kvor-configurator package must be there (a build with the window).
#   --arch ARCH: the packages' Debian architecture (a cross build's); the build machine's
#                by default.
set -euo pipefail
dir=$1 version=$2
shift 2
want_window=0
arch=$(dpkg --print-architecture)
while (($#)); do
  case $1 in
    --window) want_window=1; shift ;;
    --arch) arch=$2; shift 2 ;;
    *) echo "check_debs.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

source "$(dirname "$0")/window_process.sh"
work=$(mktemp -d)
sample=""
# Nothing that a check started (a window, the launcher that started it) outlives the checks.
trap '[[ -z $sample ]] || end_processes_with "$sample" "$work/home"; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

cli_deb=$dir/kvorcfg_${version}_${arch}.deb
window_deb=$dir/kvor-configurator_${version}_${arch}.deb
[[ -f $cli_deb ]] || { echo "FAIL: no $cli_deb"; ls -l "$dir"; exit 1; }
debs=("$cli_deb")
if [[ -f $window_deb ]]; then
  debs+=("$window_deb")
elif ((want_window)); then
  echo "FAIL: no $window_deb"
  ls -l "$dir"
  exit 1
fi
has_window=$((${#debs[@]} > 1))

# ----- contents ----------------------------------------------------------------------------
cli_files=(
  usr/bin/kvorcfg
  usr/lib/udev/rules.d/70-kvor-configurator.rules
  usr/share/bash-completion/completions/kvorcfg
  usr/share/doc/kvorcfg/changelog.gz
  usr/share/doc/kvorcfg/copyright
  usr/share/man/man1/kvorcfg.1.gz
  usr/share/man/ru/man1/kvorcfg.1.gz
  usr/share/metainfo/invalid.kvor.kvorcfg.metainfo.xml
)
window_files=(
  usr/bin/kvor-configurator
  usr/share/applications/kvor-configurator.desktop
  usr/share/doc/kvor-configurator/changelog.gz
  usr/share/doc/kvor-configurator/copyright
  usr/share/icons/hicolor/scalable/apps/kvor-configurator.svg
  usr/share/man/man1/kvor-configurator.1.gz
  usr/share/man/ru/man1/kvor-configurator.1.gz
  usr/share/metainfo/invalid.kvor.configurator.metainfo.xml
  usr/share/mime/packages/kvor-configurator.xml
)
window_files+=(usr/share/icons/hicolor/scalable/mimetypes/application-x-kvor-config.svg)
for size in 16 22 24 32 48 64 128 256; do
  window_files+=("usr/share/icons/hicolor/${size}x${size}/apps/kvor-configurator.png"
    "usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-kvor-config.png")
done

# check_contents DEB FILE...: exactly these files (folders aside), root-owned, 0755 or 0644.
check_contents() {
  local deb=$1
  shift
  local listed expected
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
  expected=$(printf '%s\n' "$@" | sort)
  if [[ $listed == "$expected" ]]; then
    pass "$(basename "$deb"): contents"
  else
    fail "$(basename "$deb"): contents differ (< expected, > in the package)"
    diff <(echo "$expected") <(echo "$listed") || true
  fi
  local odd
  odd=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" || ($1 !~ /^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--)$/)')
  [[ -z $odd ]] && pass "$(basename "$deb"): owners and modes" || fail "$(basename "$deb"): odd owners or modes: $odd"
}
check_contents "$cli_deb" "${cli_files[@]}"
((has_window)) && check_contents "$window_deb" "${window_files[@]}"

# ----- dependencies ------------------------------------------------------------------------
# depends_on DEB PATTERN...: each pattern is one of the package's dependencies.
depends_on() {
  local deb=$1 depends
  shift
  depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//')
  local found
  for pattern in "$@"; do
    if found=$(grep -xE -m1 "$pattern" <<<"$depends"); then
      pass "$(basename "$deb") depends on $found"
    else
      fail "$(basename "$deb") lacks the dependency $pattern: $depends"
    fi
  done
}
# The libraries' versions come from their symbols files, the target's own in a cross build: no
# cross-compiler package (libc6-arm64-cross) or architecture (libc6:arm64) named.
depends_on "$cli_deb" 'libc6 \(>= [0-9.]+\)' 'libstdc\+\+6 \(>= [0-9.]+\)'
for deb in "${debs[@]}"; do
  if grep -qE -- '-cross|:[a-z0-9]+( |,|$)' <<<"$(dpkg-deb -f "$deb" Depends)"; then
    fail "$(basename "$deb") depends on the build machine's cross packages: $(dpkg-deb -f "$deb" Depends)"
  fi
  [[ $(dpkg-deb -f "$deb" Architecture) == "$arch" ]] && pass "$(basename "$deb"): Architecture: $arch" ||
    fail "$(basename "$deb"): Architecture: $(dpkg-deb -f "$deb" Architecture), expected $arch"
done
# (Outputs are read whole before grep -q looks at them: grep leaving early would end the writer
# with SIGPIPE, a failure under pipefail.)
if grep -qi 'qt' <<<"$(dpkg-deb -f "$cli_deb" Depends)"; then
  fail "kvorcfg depends on Qt: $(dpkg-deb -f "$cli_deb" Depends)"
else
  pass "kvorcfg needs no Qt"
fi
if ((has_window)); then
  depends_on "$window_deb" "kvorcfg \\(= ${version//./\\.}\\)" libqt6svg6 hicolor-icon-theme \
    fonts-liberation2 'libqt6widgets6( .*)?' 'libc6( .*)?'
fi
for deb in "${debs[@]}"; do
  homepage=$(dpkg-deb -f "$deb" Homepage)
  [[ $homepage == https://* ]] && pass "$(basename "$deb"): Homepage: $homepage" ||
    fail "$(basename "$deb"): no Homepage ('$homepage')"
done
# The extended description, at most 80 columns a line.
for deb in "${debs[@]}"; do
  long=$(dpkg-deb -f "$deb" Description | tail -n +2 | awk '{ if (length($0) > 80) print }')
  [[ -z $long ]] && pass "$(basename "$deb"): description within 80 columns" ||
    fail "$(basename "$deb"): description lines over 80 columns: $long"
done

# ----- lintian ------------------------------------------------------------------------------
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "${debs[@]}" \
  >"$work/lintian" 2>"$work/lintian.err" || true
if grep -E '^(E|W):|^[IPX]: .*(hardening-|binary-has-unneeded-section)' "$work/lintian" >"$work/bad"; then
  fail "lintian:"
  cat "$work/bad"
elif grep -qv 'running with root privileges' "$work/lintian.err"; then
  fail "lintian did not run cleanly:"
  cat "$work/lintian.err"
else
  pass "lintian: no error, no warning, no hardening tag"
  sed 's/^/  lintian note: /' "$work/lintian"
fi

# ----- unpacked: man pages, metadata, desktop entry, completion -----------------------------
tree=$work/tree
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$tree"; done

# The programs are the architecture's, for its dynamic loader, and stripped.
case $arch in
  amd64) machine='x86-64, .*interpreter /lib64/ld-linux-x86-64\.so\.2' ;;
  arm64) machine='ARM aarch64, .*interpreter /lib/ld-linux-aarch64\.so\.1' ;;
  armhf) machine='ARM, EABI5 .*interpreter /lib/ld-linux-armhf\.so\.3' ;;
  *) machine='' ;;
esac
for program in "$tree"/usr/bin/*; do
  what=$(file -b "$program")
  if [[ -n $machine && ! $what =~ $machine ]]; then
    fail "$(basename "$program") is no $arch program: $what"
  elif [[ $what != *", stripped"* ]]; then
    fail "$(basename "$program") is not stripped: $what"
  else
    pass "$(basename "$program"): ${what%%, BuildID*}"
  fi
done

for page in "$tree"/usr/share/man/man1/*.1.gz "$tree"/usr/share/man/ru/man1/*.1.gz; do
  name=${page#"$tree"/usr/share/man/}
  if ! MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" >"$work/page.txt" 2>"$work/man.err"; then
    fail "man $name: does not render"
  elif [[ -s $work/man.err ]]; then
    fail "man $name: warnings"
    cat "$work/man.err"
  elif ! lexgrog "$page" >/dev/null; then
    fail "man $name: no whatis entry (NAME section)"
  elif ! MANWIDTH=80 LANG=C LC_ALL=C man --warnings -l "$page" >"$work/page.ascii" 2>"$work/man.err" ||
    [[ -s $work/man.err ]]; then
    # The C locale's ASCII terminal: the Cyrillic words in Latin letters, without a warning.
    fail "man $name in the C locale: warnings"
    cat "$work/man.err"
  elif grep -nE '""|\?\?|[^ -~]' "$work/page.ascii" >"$work/lost"; then
    fail "man $name in the C locale: words lost"
    head -n 5 "$work/lost"
  else
    pass "man $name: $(grep -m1 -A1 -E '^(NAME|ИМЯ)$' "$work/page.txt" | tail -1 | sed 's/^ *//')"
  fi
done

# AppStream: valid at the pedantic level too (its one hint: ids under the reserved top-level
# domain .invalid need not be reversed DNS names), with the homepage and this version's release
# notes; the window's with its screenshots.
for metainfo in "$tree"/usr/share/metainfo/*.xml; do
  if appstreamcli validate --pedantic --no-net --no-color "$metainfo" >"$work/as" 2>&1 &&
    ! grep -E '^[EWP]:' "$work/as" | grep -v 'cid-maybe-not-rdns' | grep -q .; then
    pass "appstreamcli validate --pedantic $(basename "$metainfo")"
  else
    fail "appstreamcli validate --pedantic $(basename "$metainfo"):"
    cat "$work/as"
  fi
  grep -q "<url type=\"homepage\">$(dpkg-deb -f "$cli_deb" Homepage)</url>" "$metainfo" ||
    fail "$(basename "$metainfo"): not the packages' homepage"
  grep -q '<release version="'"$version"'" .*>' "$metainfo" && grep -q '<li>' "$metainfo" ||
    fail "$(basename "$metainfo"): no release notes of $version"
done
if ((has_window)); then
  screenshots=$(grep -c '<image type="source">https://.*\.png</image>' \
    "$tree/usr/share/metainfo/invalid.kvor.configurator.metainfo.xml")
  ((screenshots >= 1)) && pass "AppStream: $screenshots screenshots of the window" ||
    fail "AppStream: no screenshot of the window"
fi
if appstreamcli validate-tree --no-net --no-color "$tree" >"$work/as" 2>&1; then
  pass "appstreamcli validate-tree"
else
  fail "appstreamcli validate-tree:"
  cat "$work/as"
fi

completions=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null || echo /usr/share/bash-completion/completions)
if [[ -f $tree$completions/kvorcfg ]] &&
  [[ $(bash -c 'source "$1" && complete -p kvorcfg' _ "$tree$completions/kvorcfg") == "complete -F _kvorcfg kvorcfg" ]]; then
  pass "bash completion in $completions"
else
  fail "no bash completion for kvorcfg in $completions"
fi

# The udev rule: the user at the seat and the group kvor may open the controller, nobody else
# may write to it; the package makes the group.
rule=$tree/usr/lib/udev/rules.d/70-kvor-configurator.rules
# Every model's line (which models: tests/link/models_files_test.cpp against their table).
rule_lines=$(grep -v '^#' "$rule" | grep 'ATTRS{idVendor}==' || true)
rule_ok=$([[ -n $rule_lines ]] && echo yes)
while IFS= read -r rule_line; do
  [[ $rule_line == *'TAG+="uaccess"'* && $rule_line == *'GROUP="kvor"'* && $rule_line == *'MODE="0660"'* ]] || rule_ok=
done <<<"$rule_lines"
if [[ -n $rule_ok ]]; then
  pass "udev rule: uaccess, group kvor, mode 0660"
else
  fail "udev rule: not uaccess, group kvor and mode 0660: $rule_lines"
fi
if grep -v '^#' "$rule" | grep -qE 'MODE="[0-7]?[0-7][0-7][2367]"'; then
  fail "udev rule: a mode that lets everyone write: $(grep MODE "$rule")"
else
  pass "udev rule: no mode writable by everyone"
fi
dpkg-deb -e "$cli_deb" "$work/control"
if grep -q 'groupadd --system kvor' "$work/control/postinst"; then
  pass "postinst makes the group kvor"
else
  fail "postinst does not make the group kvor"
fi
depends_on "$cli_deb" passwd

zcat "$tree/usr/share/doc/kvorcfg/changelog.gz" >"$work/changelog"
if [[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$version" ]]; then
  pass "changelog.gz: a Debian changelog, newest entry $version"
else
  fail "changelog.gz: not a Debian changelog with $version on top"
fi

if ((has_window)); then
  desktop=$tree/usr/share/applications/kvor-configurator.desktop
  if desktop-file-validate "$desktop" >"$work/dfv" 2>&1; then
    pass "desktop-file-validate"
  else
    fail "desktop-file-validate:"
    cat "$work/dfv"
  fi
  # A menu leaves the entry out where the program is gone; the entry names its toolkit.
  grep -qx 'TryExec=kvor-configurator' "$desktop" && pass "desktop entry: TryExec" || fail "desktop entry: no TryExec"
  grep -qE '^Categories=(.*;)?Qt;' "$desktop" && pass "desktop entry: category Qt" || fail "desktop entry: no category Qt"

  # The desktop as a file manager sees it: the system's data with the packages' on top, the
  # caches that the packages' triggers make, no user choices.
  share=$tree/usr/share
  XDG_DATA_DIRS="$share:/usr/share" update-mime-database "$share/mime"
  update-desktop-database -q "$share/applications"
  mkdir -p "$work/home"
  # (A desktop session's locale is a UTF-8 one, whatever this check runs in.)
  desk=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID
    -u LANGUAGE LC_ALL=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    XDG_CONFIG_DIRS="$work/none" XDG_DATA_DIRS="$share:/usr/share" PATH="$tree/usr/bin:$PATH"
    QT_QPA_PLATFORM=offscreen GIO_USE_VFS=local)

  folder="$work/Файлы колонны"
  mkdir -p "$folder"
  sample="$folder/колонна 1.kcfg"
  "${desk[@]}" kvorcfg defaults -o "$sample"
  cp "$sample" "$folder/без расширения"

  default=$("${desk[@]}" xdg-mime query default application/x-kvor-config)
  [[ $default == kvor-configurator.desktop ]] && pass "xdg-mime query default: $default" ||
    fail "xdg-mime query default application/x-kvor-config: '$default'"
  for file in "$sample" "$folder/без расширения"; do
    type=$("${desk[@]}" gio info -a standard::content-type "$file" | awk '/standard::content-type/ { print $2 }')
    [[ $type == application/x-kvor-config ]] && pass "type of '$(basename "$file")': $type" ||
      fail "type of '$(basename "$file")': '$type'"
  done
  # The files wear their own icon, not the program's.
  icons=$("${desk[@]}" gio info -a standard::icon "$sample" | sed -n 's/^ *standard::icon: //p')
  [[ $icons == application-x-kvor-config,* ]] && pass "icon of a .kcfg file: ${icons%%,*}" ||
    fail "icon of a .kcfg file: '$icons'"
  if grep -q 'Default application.*kvor-configurator.desktop' <<<"$("${desk[@]}" gio mime application/x-kvor-config)"; then
    pass "gio mime: kvor-configurator.desktop is the default"
  else
    fail "gio mime application/x-kvor-config: $("${desk[@]}" gio mime application/x-kvor-config 2>&1)"
  fi

  # The entry starts the window with the file as its one argument, spaces and all. The
  # window's output goes to a file, so that it holds no pipe of whoever runs this.
  "${desk[@]}" gio launch "$desktop" "$sample" >"$work/window.log" 2>&1 </dev/null
  window_runs "$tree/usr/bin/kvor-configurator" "$sample" "gio launch" || failures=$((failures + 1))

  # Without a desktop environment xdg-open asks mimetype (libfile-mimeinfo-perl, which the window's
  # package recommends) for the type: `file` alone would call the file application/octet-stream.
  depends=$(dpkg-deb -f "$window_deb" Recommends)
  [[ ,$depends, == *[\ ,]libfile-mimeinfo-perl[\ ,]* ]] && pass "kvor-configurator recommends libfile-mimeinfo-perl" ||
    fail "kvor-configurator does not recommend libfile-mimeinfo-perl: $depends"
  type=$("${desk[@]}" xdg-mime query filetype "$sample" 2>&1) || true
  [[ $type == application/x-kvor-config ]] && pass "xdg-mime query filetype: $type" ||
    fail "xdg-mime query filetype: '$type'"
  # (xdg-open looks for an application only with a display; the window draws offscreen.)
  "${desk[@]}" DISPLAY=:0 xdg-open "$sample" >"$work/xdg-open.log" 2>&1 </dev/null &
  xdg_open=$!
  if ! window_runs "$tree/usr/bin/kvor-configurator" "$sample" "xdg-open"; then
    failures=$((failures + 1))
    kill "$xdg_open" 2>/dev/null
    cat "$work/xdg-open.log"
  fi
  wait "$xdg_open" || true
fi

echo "$failures failed"
((failures == 0))
