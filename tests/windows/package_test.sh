#!/usr/bin/env bash
# The Windows packages as a user meets them, under Wine: the portable ZIP unpacked and run; the
# installer's version and the words of its welcome page and of the uninstaller's; the installer
# run silently into a fresh prefix, its files, shortcuts, association, uninstall entry and PATH
# checked, the installed window started, then the silent uninstall, which must leave nothing
# behind; the user's PATH in each of its states; the desktop shortcut asked for or not.
#
#   package_test.sh SETUP.exe PACKAGE.zip CONTENTS.txt [WINDOW_PROBE.exe]
# CONTENTS.txt lists the files of the install folder (cmake/PackagingWindows.cmake writes it);
# WINDOW_PROBE.exe (tests/windows) is needed when the packages hold the window.
# Run under scripts/with-wine.
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
mapfile -t contents < <(LC_ALL=C sort "$3")
probe=${4:+$(realpath "$4")}
version=$(basename "$setup" | sed -E 's/^kvor-configurator-([0-9.]+)-win64-setup\.exe$/\1/')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() {  # WHAT ACTUAL EXPECTED
  [[ "$2" == "$3" ]] || fail "$1: \"$2\", expected \"$3\""
}

window=""
for f in "${contents[@]}"; do
  [[ $f == kvor-configurator.exe ]] && window=$f
done
if [[ -n $window && -z $probe ]]; then
  echo "the packages hold the window: give the window probe" >&2
  exit 2
fi

# A Windows path of the prefix, as a Unix path.
unix() { winepath -u "$1" 2>/dev/null; }
win_var() { wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }
# A registry key as text (UTF-8): regedit writes UTF-16; empty when the key is not there.
reg_export() {
  rm -f "$work/export.reg"
  wine regedit /E 'Z:'"${work//\//\\}"'\export.reg' "$1" >/dev/null 2>&1 || true
  [[ -e $work/export.reg ]] || return 0
  iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r' | sed '1s/^\xEF\xBB\xBF//'
}
# One value of a key: `reg_value KEY NAME` ("@" for the default value), as the .reg file writes
# it (quoted, backslashes doubled); empty when absent.
reg_value() {
  local key=$1 name=$2
  local line
  [[ $name == @ ]] && line='@=' || line="\"$name\"="
  reg_export "$key" | awk -v k="[$key]" -v l="$line" '
    $0 == k { inside = 1; next }
    /^\[/ { inside = 0 }
    inside && index($0, l) == 1 { print substr($0, length(l) + 1); exit }'
}
# The user's PATH as stored (ASCII in these tests, so reg.exe shows it as it is).
user_path() {
  wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' |
    sed -nE 's/^    Path    REG_(EXPAND_)?SZ    //p'
}
set_user_path() {
  if [[ -z $1 ]]; then
    wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true
  else
    wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null 2>&1
  fi
}
# A string value as the .reg file writes it.
reg_string() { printf '"%s"' "$(printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g')"; }
# has_text FILE TEXT: FILE holds TEXT as UTF-16 (at either byte alignment) or as UTF-8.
has_text() {
  { iconv -c -f UTF-16LE -t UTF-8 "$1"; tail -c +2 "$1" | iconv -c -f UTF-16LE -t UTF-8; cat "$1"; } 2>/dev/null |
    grep -aqF -- "$2"
}
# The imports of a program: only Windows' own DLLs, no runtime of the compiler.
check_imports() {
  local dlls
  dlls=$(x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print tolower($3) }')
  for dll in $dlls; do
    case $dll in
      libstdc++*|libgcc*|libwinpthread*|*mingw*) fail "$(basename "$1") needs $dll" ;;
    esac
  done
}

# A new prefix's desktop is the home folder of the one who runs the test (a link): the desktop
# shortcut goes to a folder of the prefix instead.
userprofile=$(unix "$(win_var USERPROFILE)")
if [[ -L $userprofile/Desktop ]]; then
  rm "$userprofile/Desktop"
  mkdir "$userprofile/Desktop"
fi
localappdata=$(win_var LOCALAPPDATA)
appdata=$(win_var APPDATA)
instdir_win="$localappdata\\Programs\\KVOR Configurator"
instdir=$(unix "$instdir_win")
shortcut="$(unix "$appdata")/Microsoft/Windows/Start Menu/Programs/КВОР конфигуратор.lnk"
desktop_shortcut="$userprofile/Desktop/КВОР конфигуратор.lnk"
description="Настройка контроллера ректификационной колонны КВОР"
publisher="Разработчики КВОР конфигуратора"
uninstall_key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\kvor-configurator'
classes='HKEY_CURRENT_USER\Software\Classes'

# ----- the portable ZIP ---------------------------------------------------------------------------
top=kvor-configurator-$version-win64
mapfile -t listed < <(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
expected=()
for f in "${contents[@]}"; do expected+=("$top/$f"); done
expect_eq "ZIP contents" "${listed[*]}" "${expected[*]}"
unzip -q "$zip" -d "$work/portable"
expect_eq "kvorcfg.exe of the ZIP" "$(wine "$work/portable/$top/kvorcfg.exe" --version | tr -d '\r')" "kvorcfg $version"
for f in "${contents[@]}"; do
  [[ $f == *.exe ]] && check_imports "$work/portable/$top/$f"
done
grep -q "КВОР конфигуратор $version" "$work/portable/$top/README.txt" || fail "README.txt names no version"
[[ $(head -c 3 "$work/portable/$top/README.txt" | od -An -tx1 | tr -d ' ') == efbbbf ]] ||
  fail "README.txt has no byte order mark (Notepad of older Windows would not read it as UTF-8)"
grep -q $'\r$' "$work/portable/$top/LICENSE.txt" || fail "LICENSE.txt has no CR LF line ends"

# ----- the installer as a Russian user meets it -----------------------------------------------------
# Its version: the programs' publisher and copyright, not the licence's name.
wrestool -x --raw -t 16 "$setup" >"$work/setup-version" 2>/dev/null || fail "the installer has no version resource"
for text in "$publisher" "© 2026 $publisher" "Установка программы «КВОР конфигуратор» $version"; do
  has_text "$work/setup-version" "$text" || fail "the installer's version lacks \"$text\""
done
# The words of its pages decline the program's name: the welcome page.
name="программы «КВОР конфигуратор» $version"
if [[ -n $probe ]]; then
  wine "$probe" "Установка $name" --texts --run "$(winepath -w "$setup" 2>/dev/null)" >"$work/welcome.txt" 2>&1 ||
    fail "the installer showed no window \"Установка $name\": $(cat "$work/welcome.txt")"
  for text in "Вас приветствует мастер установки $name" \
    "Эта программа установит программу «КВОР конфигуратор» $version на ваш компьютер."; do
    grep -qF -- "$text" "$work/welcome.txt" || fail "the welcome page lacks \"$text\": $(tr '\n' '|' <"$work/welcome.txt")"
  done
fi

# ----- install, with kvorcfg on PATH --------------------------------------------------------------
original='C:\Tools;%USERPROFILE%\bin'
set_user_path "$original"
wine "$setup" /S /PATH
mapfile -t installed < <(cd "$instdir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expected=("${contents[@]}" uninstall.exe)
mapfile -t expected < <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
expect_eq "installed files" "${installed[*]}" "${expected[*]}"
expect_eq "DisplayName" "$(reg_value "$uninstall_key" DisplayName)" "\"КВОР конфигуратор $version\""
expect_eq "Publisher" "$(reg_value "$uninstall_key" Publisher)" "\"$publisher\""
[[ $(reg_value "$uninstall_key" URLInfoAbout) == '"https://'* ]] || fail "no URLInfoAbout: $(reg_value "$uninstall_key" URLInfoAbout)"
expect_eq "DisplayVersion" "$(reg_value "$uninstall_key" DisplayVersion)" "\"$version\""
expect_eq "InstallLocation" "$(reg_value "$uninstall_key" InstallLocation)" "$(reg_string "$instdir_win")"
expect_eq "UninstallString" "$(reg_value "$uninstall_key" UninstallString)" \
  "$(reg_string "\"$instdir_win\\uninstall.exe\"")"
expect_eq "PATH after the install" "$(user_path)" "$original;$instdir_win"
# A new command line finds kvorcfg by its name.
expect_eq "kvorcfg on PATH" "$(wine cmd /c 'kvorcfg --version' 2>/dev/null | tr -d '\r')" "kvorcfg $version"

if [[ -n $window ]]; then
  [[ -f $shortcut ]] || fail "no Start-menu shortcut $shortcut"
  has_text "$shortcut" "$window" || fail "the shortcut does not start $window"
  has_text "$shortcut" "$description" || fail "the shortcut has no description \"$description\""
  # The desktop shortcut is offered, not made unasked.
  [[ ! -e $desktop_shortcut ]] || fail "a desktop shortcut without /DESKTOP"
  expect_eq ".kcfg" "$(reg_value "$classes\\.kcfg" @)" '"KVOR.Configuration"'
  expect_eq "file type" "$(reg_value "$classes\\KVOR.Configuration" @)" '"Файл конфигурации КВОР"'
  # The files' own icon, the window's second.
  expect_eq "file icon" "$(reg_value "$classes\\KVOR.Configuration\\DefaultIcon" @)" \
    "$(reg_string "$instdir_win\\$window,1")"
  command=$(reg_value "$classes\\KVOR.Configuration\\shell\\open\\command" @)
  expect_eq "open command" "$command" "$(reg_string "\"$instdir_win\\$window\" \"%1\"")"
  # The installed window starts, and starts again on a file as its association runs it (Wine's
  # shell reads no per-user associations, so the test runs the registered command itself).
  wine "$probe" "КВОР конфигуратор $version" --run "$instdir_win\\$window" >"$work/probe.txt" 2>&1 ||
    fail "the installed window did not start: $(cat "$work/probe.txt")"
  wine "$instdir/kvorcfg.exe" defaults -o 'C:\Настройки куба.kcfg'
  command=$(printf '%s' "${command:1:${#command}-2}" | sed 's/\\"/"/g; s/\\\\/\\/g')
  wine "$probe" "КВОР конфигуратор" --command "$command" 'C:\Настройки куба.kcfg' >"$work/probe.txt" 2>&1 ||
    fail "the association did not open the window: $(cat "$work/probe.txt")"
  # Another program takes .kcfg over before the uninstall.
  wine reg add 'HKCU\Software\Classes\.kcfg' /ve /d Other.File /f >/dev/null 2>&1
  # The uninstaller's words decline the name as the installer's do: its confirmation page, shown
  # and left (_?= keeps it from running on from a copy of itself, as a probe could not follow).
  wine "$probe" "Удаление $name" --texts --command "\"$instdir_win\\uninstall.exe\" _?=%1" "$instdir_win" \
    >"$work/unconfirm.txt" 2>&1 || fail "the uninstaller showed no window \"Удаление $name\": $(cat "$work/unconfirm.txt")"
  for text in "Удаление $name" "Программа «КВОР конфигуратор» $version будет удалена из вашего компьютера."; do
    grep -qF -- "$text" "$work/unconfirm.txt" ||
      fail "the uninstaller's page lacks \"$text\": $(tr '\n' '|' <"$work/unconfirm.txt")"
  done
  [[ -e $instdir/uninstall.exe ]] || fail "the uninstaller left on its page removed something"
else
  [[ ! -e $shortcut ]] || fail "a shortcut to no window"
  expect_eq ".kcfg without the window" "$(reg_export "$classes\\.kcfg")" ""
fi

# ----- uninstall: nothing is left ---------------------------------------------------------------
uninstall() {
  wine "$instdir/uninstall.exe" /S
  # The uninstaller runs on from a copy of itself, so that it can delete its own file.
  for _ in $(seq 120); do
    [[ -e $instdir ]] || break
    sleep 0.5
  done
  [[ ! -e $instdir ]] || fail "the uninstall left $(cd "$instdir" && find . | tr '\n' ' ')"
  expect_eq "uninstall entry" "$(reg_export "$uninstall_key")" ""
}
uninstall
expect_eq "PATH after the uninstall" "$(user_path)" "$original"
[[ ! -e $shortcut ]] || fail "the uninstall left the shortcut"
expect_eq "file type after the uninstall" "$(reg_export "$classes\\KVOR.Configuration")" ""
if [[ -n $window ]]; then
  expect_eq "another program's .kcfg" "$(reg_value "$classes\\.kcfg" @)" '"Other.File"'
  wine reg delete 'HKCU\Software\Classes\.kcfg' /f >/dev/null 2>&1
fi
expect_eq ".kcfg after the uninstall" "$(reg_export "$classes\\.kcfg")" ""

# ----- the user's PATH: none of the user's own, one too long for the installer ---------------------
set_user_path ""
wine "$setup" /S /PATH
expect_eq "PATH made by the install" "$(user_path)" "$instdir_win"
uninstall
expect_eq "PATH made by the install, after the uninstall" "$(user_path)" ""

# Too long to be read whole by the installer; short enough to be read, but too long with the
# program's folder added; already holding the folder (the user put it there): left as it is.
long_path() {
  local p="C:\\Tools"
  while ((${#p} < $1)); do p+=";C:\\Program Files\\Tool ${#p}\\bin"; done
  printf '%s' "${p:0:$1}"
}
for path in "$(long_path 1500)" "$(long_path 990)" "C:\\Tools;$instdir_win;D:\\bin"; do
  set_user_path "$path"
  before=$(user_path)
  wine "$setup" /S /PATH
  expect_eq "PATH of ${#path} characters after the install" "$(user_path)" "$before"
  uninstall
  expect_eq "PATH of ${#path} characters after the uninstall" "$(user_path)" "$before"
done

# The desktop shortcut, when asked for (/DESKTOP): made with its description, and taken away by
# the uninstall; one of the user's own of the same name outlives an uninstall that didn't make it.
if [[ -n $window ]]; then
  wine "$setup" /S /DESKTOP
  [[ -f $desktop_shortcut ]] || fail "no desktop shortcut with /DESKTOP"
  has_text "$desktop_shortcut" "$window" && has_text "$desktop_shortcut" "$description" ||
    fail "the desktop shortcut does not start $window with its description"
  uninstall
  [[ ! -e $desktop_shortcut ]] || fail "the uninstall left the desktop shortcut"
  mkdir -p "$(dirname "$desktop_shortcut")"
  printf 'the user'"'"'s own\n' >"$desktop_shortcut"
  wine "$setup" /S
  uninstall
  [[ $(cat "$desktop_shortcut" 2>/dev/null) == "the user's own" ]] || fail "the uninstall took the user's own desktop shortcut"
  rm -f "$desktop_shortcut"
fi

# Without /PATH the PATH stays as it is.
set_user_path "$original"
before=$(user_path)
wine "$setup" /S
expect_eq "PATH after an install without /PATH" "$(user_path)" "$before"
uninstall
expect_eq "PATH after its uninstall" "$(user_path)" "$before"

if ((failures)); then
  echo "$failures check(s) of the Windows packages failed" >&2
  exit 1
fi
echo "Windows packages: the ZIP, the install, the window and the uninstall as expected"
