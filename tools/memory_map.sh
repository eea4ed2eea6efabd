#!/usr/bin/env bash
# Resident memory of one run of a command, broken down per mapping (/proc/PID/smaps), at the
# moment its resident memory peaked (sampled every 50 ms) and as the kernel's peak (VmHWM).
#   tools/memory_map.sh [--top N] -- COMMAND [ARGS...]
# e.g. tools/memory_map.sh -- build/wobblemart --headless --scene GameScene --frames 300
# Prints one line per mapped file (or [heap], [stack], anonymous), largest first, in KiB:
# resident (Rss), proportional (Pss, shared pages split between the processes that map them)
# and private dirty (what this process alone holds).
set -euo pipefail
TOP=25
while [[ $# -gt 0 && "$1" != "--" ]]; do
  case "$1" in
    --top) TOP="$2"; shift 2 ;;
    *) echo "usage: $0 [--top N] -- COMMAND [ARGS...]" >&2; exit 2 ;;
  esac
done
[[ "${1:-}" == "--" ]] && shift
[[ $# -gt 0 ]] || { echo "usage: $0 [--top N] -- COMMAND [ARGS...]" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$@" >"$work/out" 2>&1 &
pid=$!
best=0
hwm=0
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  now=$(awk '/^VmHWM:/{print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [[ -n "$now" ]] && hwm=$now
  if [[ -n "$rss" && "$rss" -gt "$best" ]]; then
    cat "/proc/$pid/smaps" >"$work/smaps.new" 2>/dev/null && mv "$work/smaps.new" "$work/smaps"
    best=$rss
  fi
  sleep 0.05
done
wait "$pid" || echo "(the command exited with $?)"
[[ -f "$work/smaps" ]] || { echo "no sample taken" >&2; exit 1; }

echo "peak resident (VmHWM): ${hwm} KiB; largest sample: ${best} KiB"
awk -v top="$TOP" '
  /^[0-9a-f]+-[0-9a-f]+ / {
    name = (NF >= 6) ? $6 : "[anonymous]"
    if (name ~ /^\/(usr\/)?lib/) { n = split(name, p, "/"); name = p[n] }
    next
  }
  /^Rss:/ { rss[name] += $2; total += $2 }
  /^Pss:/ { pss[name] += $2; ptotal += $2 }
  /^Private_Dirty:/ { dirty[name] += $2; dtotal += $2 }
  END {
    printf "%8s %8s %8s  %s\n", "Rss", "Pss", "Dirty", "mapping"
    for (n in rss) printf "%8d %8d %8d  %s\n", rss[n], pss[n], dirty[n], n | "sort -rn | head -" top
    close("sort -rn | head -" top)
    libs = 0; for (n in rss) if (n ~ /\.so/) { libs++; lrss += rss[n] }
    printf "%8d %8d %8d  total (%d shared libraries: %d KiB)\n", total, ptotal, dtotal, libs, lrss
  }' "$work/smaps"
