#!/usr/bin/env bash
# kvorcfg.exe on a console, under Wine: `script` gives it a terminal, so that its standard
# handles are a console and not pipes. The Russian texts of stdout and stderr must read right
# whatever the locale; mojibake of UTF-8 read as code page 1251 or 1252 never contains them.
#   console_test.sh KVORCFG_EXE      (run under scripts/with-wine)
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# What the terminal showed, as text: Wine's console moves the cursor over blanks and hides it
# while it draws; the line ends get CR from the terminal.
screen() {
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e[()][0-9A-Za-z]//g; s/\r//g' "$1"
}

# on_console LOCALE OUTFILE ARGS...: runs kvorcfg.exe on a 200-column terminal; its exit code.
on_console() {
  local locale=$1 out=$2
  shift 2
  local command="stty cols 200; wine $(printf '%q ' "$exe" "$@")"
  local rc=0
  LC_ALL=$locale script -qec "$command" /dev/null </dev/null >"$out.raw" || rc=$?
  screen "$out.raw" >"$out"
  return "$rc"
}

expect_line() {  # FILE LINE WHAT
  grep -qxF -- "$2" "$1" || fail "$3: no line \"$2\"; the terminal showed:
$(head -4 "$1")"
}

# A Russian locale of our own, so that no system locale needs to be generated: Wine's console
# writes to the terminal in the locale's character set.
mkdir locales
localedef -i ru_RU -f UTF-8 locales/ru_RU.UTF-8 >/dev/null 2>&1 ||
  { echo "localedef (Debian package locales) could not build ru_RU.UTF-8" >&2; exit 1; }
export LOCPATH=$work/locales

wine "$exe" defaults -o in.kcfg

# The C locale and the Russian one, whose ANSI code page (1251) the C runtime once turned the
# UTF-8 texts through. The separator is checked in the first only: a console program under Wine
# comes with a console host of its own, which may be of another locale and rewrite the
# prefix's regional settings while the program reads them.
for locale in C.UTF-8 ru_RU.UTF-8; do
  rc=0
  on_console "$locale" help.txt --help || rc=$?
  [[ $rc == 0 ]] || fail "$locale: --help exited $rc"
  expect_line help.txt "kvorcfg — командная строка программы «КВОР конфигуратор 1.07»: читает, сравнивает и" "$locale: --help"
  expect_line help.txt "Использование:" "$locale: --help"
  expect_line help.txt "  kvorcfg КОМАНДА --help   справка по команде (поля для set: kvorcfg set --help)" "$locale: --help"

  # A refusal names the field with the window's label, on stderr.
  rc=0
  on_console "$locale" refused.txt set in.kcfg -o out.kcfg fstk=abc || rc=$?
  [[ $rc == 2 ]] || fail "$locale: a refused value exited $rc, not 2"
  grep -qF 'kvorcfg: не принято FST.fstk ("Температура куба, С >", "abc"): Не число.' refused.txt ||
    fail "$locale: stderr: no refusal of FST.fstk; the terminal showed:
$(head -4 refused.txt)"
  [[ ! -e out.kcfg ]] || fail "$locale: a refused set wrote its output"

  rc=0
  on_console "$locale" show.txt show in.kcfg || rc=$?
  [[ $rc == 0 ]] || fail "$locale: show exited $rc"
  expect_line show.txt "  Местоположение 2: \"Улица \"" "$locale: show"

  if [[ $locale == C.UTF-8 ]]; then
    expect_line help.txt "параметры»); сейчас это «.»." "$locale: --help"
    expect_line show.txt "  Температура куба, С >: 99.1" "$locale: show"
  fi
done

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "kvorcfg.exe on a console: every text read right"
