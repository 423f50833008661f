#!/usr/bin/env bash
# kvorcfg built for another architecture answers exactly as the build machine's does: the same
# output, messages and exit codes of dump, show, diff, export and packets on a set of files (the
# seed files of the reader's fuzz target, files that set made with every kind of value, cut and
# foreign files), the same bytes written by defaults and set (also from export's text), and the
# same refusals, in the C locale and in a Russian one with its decimal comma. A byte that the other architecture reads
# with another sign, an unaligned field or a wrong width shows as a difference.
# Usage: same_output_test.sh HOST_KVORCFG TARGET_KVORCFG SOURCE_DIR
#   TARGET_KVORCFG: a program that runs the other architecture's kvorcfg (its emulator's script).
set -uo pipefail
host=$(realpath "$1") target=$(realpath "$2") src=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A Russian locale built here, as the man pages' build does; the system's locales stay as they are.
if ! localedef -i ru_RU -f UTF-8 "$work/ru_RU.UTF-8" >/dev/null 2>&1; then
  echo "same_output_test: localedef could not build ru_RU.UTF-8 (Debian package locales)" >&2
  exit 1
fi
mkdir -p "$work/config/kvor-configurator" "$work/files" "$work/out"
# Start values of the user's own, for the Wi-Fi and MQTT values that a file lacks.
printf '[MQT]\nmqlw=board-net\nmqpw=board-pass\nmqsr=broker.lan\nmqpt=1883\n' \
  >"$work/config/kvor-configurator/start-values.ini"
chmod 600 "$work/config/kvor-configurator/start-values.ini"

# run WHICH LOCALE NAME ARGS...: runs the host's or the target's kvorcfg in the files' folder;
# its stdout, stderr and exit code land in out/NAME.WHICH.
run() {
  local which=$1 locale=$2 name=$3 tool
  shift 3
  [[ $which == host ]] && tool=$host || tool=$target
  (cd "$work/files" && env -u LANGUAGE -u LC_NUMERIC LOCPATH="$work" LC_ALL="$locale" \
    HOME="$work" XDG_CONFIG_HOME="$work/config" "$tool" "$@" \
    >"$work/out/$name.$which.out" 2>"$work/out/$name.$which.err" </dev/null)
  echo $? >"$work/out/$name.$which.rc"
}
# same LOCALE NAME ARGS...: both answer alike.
same() {
  local locale=$1 name=$2 part
  shift 2
  run host "$locale" "$name" "$@"
  run target "$locale" "$name" "$@"
  runs=$((runs + 1))
  for part in rc out err; do
    if ! cmp -s "$work/out/$name.host.$part" "$work/out/$name.target.$part"; then
      fail "kvorcfg $* ($locale): the $part differs (< build machine, > target)"
      diff "$work/out/$name.host.$part" "$work/out/$name.target.$part" | head -n 20
    fi
  done
}
# same_file LOCALE NAME FILE ARGS...: both write FILE alike (and answer alike).
same_file() {
  local locale=$1 name=$2 file=$3
  shift 3
  rm -f "$work/files/$file"
  run host "$locale" "$name" "$@"
  [[ -e $work/files/$file ]] && mv "$work/files/$file" "$work/out/$name.host.file"
  run target "$locale" "$name" "$@"
  [[ -e $work/files/$file ]] && mv "$work/files/$file" "$work/out/$name.target.file"
  runs=$((runs + 1))
  for part in rc out err file; do
    [[ $part == file && ! -e $work/out/$name.host.file && ! -e $work/out/$name.target.file ]] && continue
    if ! cmp -s "$work/out/$name.host.$part" "$work/out/$name.target.$part"; then
      fail "kvorcfg $* ($locale): the $part differs"
      [[ $part == file ]] || diff "$work/out/$name.host.$part" "$work/out/$name.target.$part" | head -n 20
    fi
  done
}

cp "$src"/fuzz/corpus/config/*.kcfg "$work/files/"
same_file C.UTF-8 defaults defaults.kcfg defaults -o defaults.kcfg
"$host" defaults -o "$work/files/defaults.kcfg" >/dev/null

# Files made by set, every kind of value: Cyrillic names (code page 1251 bytes above 127),
# negative and fractional numbers, list items, sensor ids, texts, the series; and refusals.
sets=(
  'nma1=Куб nma2=Царга nma3=Tank-3 nma4=ёЁ coun=8 chde=8 cha4=7 rom1=280000000000001E'
  'fstk=95.5 fstc=0 fsp1=650 fsti=999 heof=-15 psot=-0.9 psfx=12.34 pst1=2'
  '--series 8 oper=3600 oton=0.1 otof=125 opct=9999'
  'pdso=9 pdus=1.25 pdkp=99.99 pdki=0.01 pdmx=100 pdmn=5 pdmd=1'
  'DO1.doty=1 DO1.dooc=1 DO2.dotn=45 DO2.dotf=44.9 DI3.dity=1'
  'mqlw=board-net mqpw=pass_word mqsr=mqtt.example.invalid mqpt=65535 mqlm=still mqpm=zz'
  'heu1=250 heu8=30 fstk=150.05 fsti=0 oper=-1'
  'fstk=abc'
  'nma1=Слишком-длинное'
  'mqlw=Сеть'
  'mqpw=~pass'
  'rom2=280000000000001F'
  'nosuchtag=1'
)
i=0
for assignments in "${sets[@]}"; do
  i=$((i + 1))
  read -r -a words <<<"$assignments"
  same_file C.UTF-8 "set$i" "set$i.kcfg" set every-field-changed.kcfg -o "set$i.kcfg" "${words[@]}"
  "$host" set "$work/files/every-field-changed.kcfg" -o "$work/files/set$i.kcfg" "${words[@]}" >/dev/null 2>&1
done
same_file ru_RU.UTF-8 set-comma comma.kcfg set defaults.kcfg -o comma.kcfg fstk=95,5 pdus=1,25 heof=-7,5
same_file ru_RU.UTF-8 set-point point.kcfg set defaults.kcfg -o point.kcfg fstk=95.5

# Cut, foreign and empty files.
head -c 2600 "$work/files/every-field-changed.kcfg" >"$work/files/cut.kcfg"
head -c 700 "$work/files/set1.kcfg" >"$work/files/cut-early.kcfg"
LC_ALL=C awk 'BEGIN { x = 12345; for (i = 0; i < 5014; ++i) { x = (x * 1103515245 + 12345) % 2147483648; printf "%c", int(x / 65536) % 256 } }' \
  >"$work/files/noise.kcfg"
cp "$src/LICENSE" "$work/files/text.kcfg"
: >"$work/files/empty.kcfg"

for file in "$work"/files/*.kcfg; do
  name=$(basename "$file" .kcfg)
  for locale in C.UTF-8 ru_RU.UTF-8; do
    same "$locale" "$name-dump-$locale" dump "$name.kcfg"
    same "$locale" "$name-show-$locale" show "$name.kcfg"
    same "$locale" "$name-diff-$locale" diff defaults.kcfg "$name.kcfg"
  done
  same C.UTF-8 "$name-secrets" dump "$name.kcfg" --secrets --any-file
  same C.UTF-8 "$name-packets" packets "$name.kcfg" --secrets --any-file
  same C.UTF-8 "$name-packets-tab" packets "$name.kcfg" --tab 6 --voltmeter
  same ru_RU.UTF-8 "$name-export" export "$name.kcfg" --all --secrets --any-file
  same C.UTF-8 "$name-as-set" diff defaults.kcfg "$name.kcfg" --as-set --any-file
done
# The text of export read back by set, on either machine: the same file.
"$host" export "$work/out/set-comma.host.file" --all --secrets >"$work/files/comma.txt"
same_file C.UTF-8 from from.kcfg set defaults.kcfg -o from.kcfg --from comma.txt
same C.UTF-8 missing dump missing.kcfg
same C.UTF-8 usage set defaults.kcfg
same ru_RU.UTF-8 help set --help

echo "$runs commands compared, $failures failed"
((failures == 0))
