# CPU time of a running Wine program and of its Wine server, by thread, for
# the benchmark scripts (sourced).

TICKS=$(getconf CLK_TCK)

# "TID TICKS NAME" for every thread of a process; a name may hold blanks.
threads() { # pid
  local task stat rest
  for task in /proc/"$1"/task/*; do
    stat=$(cat "$task/stat" 2>/dev/null) || continue
    rest=${stat##*) }
    set -- $rest
    echo "${task##*/} $((${12} + ${13})) $(cat "$task/comm" 2>/dev/null)"
  done
}

# User and system time of the whole process, in clock ticks.
cpu_ticks() { # pid
  local stat rest
  stat=$(cat /proc/"$1"/stat)
  rest=${stat##*) }
  set -- $rest
  echo $((${12} + ${13}))
}

# The Unix process of a running Windows program (not the script that
# started it), by its file name; the system keeps the first 15 characters.
find_program() { # name
  local pid comm
  for pid in $(pgrep -f "$1" || true); do
    comm=$(cat /proc/"$pid"/comm 2>/dev/null) || continue
    case $1 in "$comm"*) echo "$pid"; return 0 ;; esac
  done
  return 1
}

find_server() { # prefix
  local pid
  for pid in $(pgrep -x 'wineserver(64)?' || true); do
    tr '\0' '\n' 2>/dev/null </proc/"$pid"/environ | grep -qx "WINEPREFIX=$1" && { echo "$pid"; return 0; }
  done
  return 1
}

# Milliseconds of CPU per second of wall-clock time.
ms_per_second() { # ticks seconds
  awk -v t="$1" -v k="$TICKS" -v s="$2" 'BEGIN { printf "%.1f", 1000 * t / k / s }'
}

# Each thread's CPU between two lists of threads, in milliseconds per second,
# largest first; then what threads that ended in between took (the whole
# process's ticks less the listed ones).
thread_report() { # before-list after-list seconds process-ticks
  local listed
  awk -v k="$TICKS" -v s="$3" '
    NR == FNR { before[$1] = $2; next }
    { name = $3; for (i = 4; i <= NF; i++) name = name " " $i
      d = $2 - before[$1]; if (d > 0) printf "  %8.1f  %s\n", 1000 * d / k / s, name }
  ' "$1" "$2" | sort -k1 -g -r
  listed=$(awk 'NR == FNR { before[$1] = $2; next } { s += $2 - before[$1] } END { print s + 0 }' "$1" "$2")
  printf '  %8s  threads that ended in between\n' "$(ms_per_second $(($4 - listed)) "$3")"
}
