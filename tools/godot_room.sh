#!/usr/bin/env bash
# Times the synthetic room of bench/bench_logic_room in Godot 3.2 beside ours, on one pinned core:
# the same N boxes following targets, one 4x4 box query nearest first per physics step, frames of
# 1/60 s, nothing drawn. A developer tool, not part of CI; needs Debian's godot3-server
# (apt-get install godot3-server) and a Release build of bench_logic_room.
#   tools/godot_room.sh [BUILD_DIR] [CORE]     defaults: build-rel, 3
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build-rel}"
CORE="${2:-3}"
GODOT="$(command -v godot3-server || true)"
if [[ -z "$GODOT" ]]; then
  echo "godot_room: godot3-server is not installed (apt-get install godot3-server)" >&2
  exit 1
fi
BENCH="$BUILD_DIR/bench/bench_logic_room"
if [[ ! -x "$BENCH" ]]; then
  echo "godot_room: no $BENCH (cmake -DCMAKE_BUILD_TYPE=Release, then build bench_logic_room)" >&2
  exit 1
fi
# Godot writes its settings and logs under HOME; keep them out of the user's.
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
# CPU time, not wall time (a shared machine's load does not count): each N runs twice, with
# SHORT and LONG timed frames, and the difference of the process's user + system time over the
# difference in frames is one frame's cost, start-up and warm-up cancelling out.
cpu_of() {
  local n=$1 frames=$2
  HOME="$HOME_DIR" /usr/bin/time -f '%U %S' -o "$HOME_DIR/t" taskset -c "$CORE" "$GODOT" \
    --path "$ROOT/tools/godot_room" --fixed-fps 60 -- "$n" "$frames" > /dev/null 2>&1
  awk '{ print $1 + $2 }' "$HOME_DIR/t"
}
for n in 100 1000 10000; do
  short=$((100000 / n))  # 1 000, 100 and 10 frames, and six times as many
  ((short < 100)) && short=100
  long=$((short * 6))
  a=$(cpu_of "$n" "$short")
  b=$(cpu_of "$n" "$long")
  awk -v n="$n" -v a="$a" -v b="$b" -v k=$((long - short)) \
    'BEGIN { printf "godot_room N=%d cpu_ms_per_frame=%.4f\n", n, (b - a) * 1000 / k }'
done
taskset -c "$CORE" "$BENCH" --benchmark_filter='BM_LogicRoomOneLoop' 2>/dev/null | grep '^BM_'
