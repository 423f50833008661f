#!/usr/bin/env bash
# The man pages of kvorcfg follow its help: the Russian page is made from it, and the check of
# the English page stops at a command or an option that the page and the help don't share.
# Usage: man_test.sh KVORCFG SOURCE_DIR
set -uo pipefail
tool=$1 src=$2
make_man=$src/packaging/man/make-man
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# The build fills the known controllers' ids from their table; any will do here.
export KVOR_USB_IDS=1234:abcd
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The Russian page: every command's section with its usage line and options, from the help.
if bash "$make_man" ru "$src/packaging/man/kvorcfg.ru.1.in" "$tool" 9.99 2001-02-03 "$work/ru.1"; then
  MANWIDTH=200 LC_ALL=C.UTF-8 man -E UTF-8 -l "$work/ru.1" 2>&1 | sed 's/^ *//' >"$work/ru.txt"
  grep -q 'kvorcfg 9.99' "$work/ru.txt" && grep -q '2001-02-03' "$work/ru.txt" || fail "ru: version or date missing"
  for command in defaults dump show diff set packets devices send; do
    usage=$(env LC_ALL=C.UTF-8 "$tool" "$command" --help | sed -n 1p)
    grep -qxF "$usage" "$work/ru.txt" || fail "ru: no usage line '$usage'"
  done
  for text in '--secrets' '--series N' '--tab K' '--voltmeter' '-o, --output OUT' 'PSK.pshi' 'Коды выхода'; do
    grep -qF -- "$text" "$work/ru.txt" || fail "ru: '$text' missing"
  done
  # The synopsis names every option of a command, --any-file too, which the help's usage
  # lines leave to its text.
  for command in dump show diff set packets send; do
    grep -qE "^kvorcfg $command .*\[--any-file\]" "$work/ru.txt" || fail "ru: the synopsis of $command lacks [--any-file]"
  done
  grep -qE '^kvorcfg set .*\[--any-file\] TAG=TEXT \.\.\.$' "$work/ru.txt" || fail "ru: set's [--any-file] not before its operands"
  grep -qE '^kvorcfg (defaults|devices) .*--any-file' "$work/ru.txt" && fail "ru: --any-file for a command that opens no file"
  # Numbers as a Russian user reads them.
  grep -q 'число 0,0…150,0' "$work/ru.txt" || fail "ru: numbers without the decimal comma"
  grep -q '@[A-Z_]*@' "$work/ru.1" && fail "ru: placeholders left"
  grep -qF 'USB 1234:abcd' "$work/ru.txt" || fail "ru: the controllers' ids not filled in"
else
  fail "make-man ru failed"
fi

# A page that names the ids is not made without them.
if KVOR_USB_IDS= bash "$make_man" ru "$src/packaging/man/kvorcfg.ru.1.in" "$tool" 9.99 2001-02-03 "$work/no-ids.1" 2>/dev/null; then
  fail "make-man ru made a page without the controllers' ids"
fi

# The English page as it is passes the check.
bash "$make_man" en "$src/packaging/man/kvorcfg.en.1.in" "$tool" 9.99 2001-02-03 "$work/en.1" ||
  fail "make-man en: the page in the tree does not pass"

# A program whose help differs: a new option of send, a new command, an option dump no longer has.
fake=$work/kvorcfg
cat >"$fake" <<FAKE
#!/usr/bin/env bash
out=\$("$tool" "\$@")
case "\$*" in
  "send --help") out+=\$'\n  --frobnicate  ещё один параметр' ;;
  "--help") out=\$(sed 's/^  send      .*/&\n  erase     стирает контроллер/' <<<"\$out") ;;
  "dump --help") out=\$(grep -v -- '--secrets' <<<"\$out") ;;
esac
printf '%s\n' "\$out"
FAKE
chmod +x "$fake"
if bash "$make_man" en "$src/packaging/man/kvorcfg.en.1.in" "$fake" 9.99 2001-02-03 "$work/fake.1" 2>"$work/err"; then
  fail "make-man en passed a page that lacks --frobnicate and erase"
else
  for problem in 'does not describe its option --frobnicate' 'no subsection for the command erase' \
    'dump names --secrets, which dump does not take'; do
    grep -qF "$problem" "$work/err" || fail "make-man en did not say: $problem"
  done
  [[ -e $work/fake.1 ]] && fail "make-man en wrote a page that failed its check"
fi
cat "$work/err"

echo "$failures failed"
((failures == 0))
