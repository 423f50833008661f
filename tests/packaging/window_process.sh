# Sourced by the package checks: finding the window that a desktop entry started, and ending
# what the checks started.

# owned_by_me PROC: the process runs as this user. (Its status says so: the files of a process
# that made itself non-dumpable belong to root.)
owned_by_me() {
  local uid
  uid=$(awk '/^Uid:/ { print $2; exit }' "$1/status" 2>/dev/null) || return 1
  [[ $uid == "$(id -u)" ]]
}

# window_pid EXE FILE: waits up to 10 s for a process of this user, of EXE, whose one argument
# is FILE, and prints its id; prints nothing if none comes. The window makes itself
# non-dumpable, so that only root may read its /proc/PID/exe: for another user the program is
# the one its command line names (argv[0]; by its name alone when it has no folder, as a desktop
# entry starts it from the PATH).
window_pid() {
  local exe=$1 file=$2 proc argv exe_seen program
  for _ in $(seq 100); do
    for proc in /proc/[0-9]*; do
      mapfile -d '' -t argv 2>/dev/null <"$proc/cmdline" || continue
      ((${#argv[@]} == 2)) && [[ ${argv[1]} == "$file" ]] || continue
      owned_by_me "$proc" || continue
      exe_seen=$(readlink "$proc/exe" 2>/dev/null) || exe_seen=""
      if [[ -n $exe_seen ]]; then
        [[ $exe_seen == "$exe" ]] || continue
      else
        program=${argv[0]}
        [[ $program == "$exe" || ($program != */* && $program == "$(basename "$exe")") ]] || continue
      fi
      echo "${proc#/proc/}"
      return 0
    done
    sleep 0.1
  done
}

# window_runs EXE FILE WHAT: true when the window of window_pid appears and is still running a
# second later; ends it either way.
window_runs() {
  local pid
  pid=$(window_pid "$1" "$2")
  if [[ -z $pid ]]; then
    echo "FAIL: $3: no $(basename "$1") with '$2' as its argument"
    return 1
  fi
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $3: $(basename "$1") ended at once"
    return 1
  fi
  kill "$pid"
  echo "ok: $3: $(basename "$1") runs with the file"
}

# processes_with FILE [HOME]: the ids of this user's processes that have FILE among their
# arguments (a window, the launcher that started it) or, where their environment can be read,
# HOME as theirs (whatever a check's desktop session started besides: a bus, a helper).
processes_with() {
  local file=$1 home=${2:-} proc argv
  for proc in /proc/[0-9]*; do
    [[ ${proc#/proc/} == "$$" || ${proc#/proc/} == "$BASHPID" ]] && continue
    mapfile -d '' -t argv 2>/dev/null <"$proc/cmdline" || continue
    owned_by_me "$proc" || continue
    if printf '%s\n' "${argv[@]:1}" | grep -qxF -- "$file" ||
      { [[ -n $home ]] && { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "HOME=$home"; }; then
      echo "${proc#/proc/}"
    fi
  done
}

# end_processes_with FILE [HOME]: ends the processes of processes_with.
end_processes_with() {
  local pids
  mapfile -t pids < <(processes_with "$@")
  ((${#pids[@]})) || return 0
  kill "${pids[@]}" 2>/dev/null || true
  sleep 0.5
  kill -9 "${pids[@]}" 2>/dev/null || true
}
