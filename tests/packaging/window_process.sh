# Sourced by the package checks: finding the window that a desktop entry started.
# window_pid EXE FILE: waits up to 10 s for a process of EXE whose one argument is FILE and
# prints its id; prints nothing if none comes.
window_pid() {
  local exe=$1 file=$2 proc argv
  for _ in $(seq 100); do
    for proc in /proc/[0-9]*; do
      [[ $(readlink "$proc/exe" 2>/dev/null) == "$exe" ]] || continue
      mapfile -d '' -t argv 2>/dev/null <"$proc/cmdline" || continue
      if ((${#argv[@]} == 2)) && [[ ${argv[1]} == "$file" ]]; then
        echo "${proc#/proc/}"
        return 0
      fi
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
