#!/usr/bin/env bash
# The bash completion of kvorcfg as bash runs it: words typed so far, the completion function,
# the offered words.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir "still a" other
touch "still a/b.kcfg" one.kcfg two.kcfg notes.txt

# compopt works only inside a real completion; here it records what the function asked for.
compopt() { compopt_calls+=("$@"); }
source "$completion" || { echo "FAIL: the completion does not load"; exit 1; }
[[ $(complete -p kvorcfg) == "complete -F _kvorcfg kvorcfg" ]] || { echo "FAIL: not registered"; exit 1; }

failures=0
# expect 'WORDS TYPED' 'OFFER|OFFER|...' [OPTION]: the last word is the one being completed; the
# words are split as bash splits them (at spaces and at "="); OPTION is one that the function
# must set with compopt.
expect() {
  local typed=$1 wanted=$2 option=${3:-}
  read -ra COMP_WORDS <<<"$typed"
  [[ $typed == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  compopt_calls=()
  _kvorcfg
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd '|')
  wanted=$(tr '|' '\n' <<<"$wanted" | sed '/^$/d' | sort | paste -sd '|')
  if [[ $got != "$wanted" ]]; then
    echo "FAIL: [$typed] offered '$got', expected '$wanted'"
    failures=$((failures + 1))
  elif [[ -n $option && " ${compopt_calls[*]} " != *" $option "* ]]; then
    echo "FAIL: [$typed] without compopt $option"
    failures=$((failures + 1))
  else
    echo "ok: [$typed] -> $got"
  fi
}

expect 'kvorcfg ' 'defaults|diff|dump|devices|export|history|packets|send|set|show'
expect 'kvorcfg se' 'send|set'
expect 'kvorcfg -' '--help|--version'
expect 'kvorcfg nosuch ' ''
# Options of each command, its own and --help.
expect 'kvorcfg defaults -' '--output|-o|--help'
expect 'kvorcfg dump one.kcfg -' '--secrets|--any-file|--help'
expect 'kvorcfg set one.kcfg --s' '--series|--stdin'
expect 'kvorcfg export one.kcfg -' '--all|--tab|--secrets|--any-file|--help'
expect 'kvorcfg diff one.kcfg two.kcfg --a' '--as-set|--any-file'
expect 'kvorcfg set one.kcfg --ser' '--series'
expect 'kvorcfg packets one.kcfg --' '--tab|--voltmeter|--secrets|--any-file|--help'
expect 'kvorcfg devices -' '--help'
expect 'kvorcfg history 1 -' '--output|-o|--help'
# Values of the options: numbers of their range, or files.
expect 'kvorcfg set one.kcfg --series ' '1|2|3|4|5|6|7|8'
expect 'kvorcfg set one.kcfg --series = ' '1|2|3|4|5|6|7|8'
expect 'kvorcfg send one.kcfg --tab ' '0|1|2|3|4|5|6|7|8'
expect 'kvorcfg export one.kcfg --tab ' '0|1|2|3|4|5|6|7|8'
expect 'kvorcfg packets one.kcfg --tab 1' '1'
expect 'kvorcfg defaults -o ' 'one.kcfg|two.kcfg|still a|other' filenames
# The text of set --from is a file of any name.
expect 'kvorcfg set one.kcfg --from ' 'one.kcfg|two.kcfg|notes.txt|still a|other' filenames
expect 'kvorcfg set one.kcfg --from n' 'notes.txt' filenames
# Operands: configuration files (and folders that may hold them), as many as the command takes.
expect 'kvorcfg dump ' 'one.kcfg|two.kcfg|still a|other' filenames
expect 'kvorcfg dump o' 'one.kcfg|other' filenames
expect 'kvorcfg dump one.kcfg ' ''
expect 'kvorcfg export ' 'one.kcfg|two.kcfg|still a|other' filenames
expect 'kvorcfg export one.kcfg ' ''
expect 'kvorcfg diff one.kcfg ' 'one.kcfg|two.kcfg|still a|other' filenames
expect 'kvorcfg diff one.kcfg two.kcfg ' ''
expect 'kvorcfg devices ' ''
expect 'kvorcfg history 1 -o ' 'one.kcfg|two.kcfg|still a|other' filenames
# set: the file, then the fields as TAG=, the prefixes where a tag is shared.
expect 'kvorcfg set ' 'one.kcfg|two.kcfg|still a|other' filenames
expect 'kvorcfg set one.kcfg fst' 'fstk=|fstc=|fstd=|fsti=' nospace
expect 'kvorcfg set one.kcfg PSK.' 'PSK.pshi=|PSK.pslo=' nospace
expect 'kvorcfg set one.kcfg mqp' 'mqpw=|mqpt=|mqpm=' nospace
expect 'kvorcfg set one.kcfg -o two.kcfg --series 3 fstk = 95.5 oper = 20 DI' 'DI1.dity=|DI2.dity=|DI3.dity=' nospace
expect 'kvorcfg set one.kcfg --output = two.kcfg pdso = 8 pd' 'pdso=|pdus=|pdse=|pdkp=|pdki=|pdkd=|pdpd=|pdmx=|pdmn=|pdmd=' nospace
# The text after TAG= is the user's.
expect 'kvorcfg set one.kcfg fstk = ' ''
expect 'kvorcfg set one.kcfg fstk = 9' ''

echo "$failures failed"
((failures == 0))
