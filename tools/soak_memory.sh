#!/usr/bin/env bash
# A long three-room play, headless, watching the game's resident memory: rounds of the lift, the
# escalator, gift wrapping, a checkout round and a photo, each scenario script's own steps one
# after another (the rooms as the last round left them). The resident memory after the first
# game minute and at the end are compared; more than 10 % growth fails.
#   tools/soak_memory.sh [ROUNDS] [BINARY]     defaults: 30 rounds, build/wobblemart
# The sanitizer build's binary works too (build-asan/wobblemart), slower. Writes into
# ${SOAK_DIR:-/tmp/wobblemart-soak-memory}: the script, the user folder, the log.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS="${1:-30}"
BIN="${2:-$ROOT/build/wobblemart}"
OUT="${SOAK_DIR:-/tmp/wobblemart-soak-memory}"
LIMIT_PERCENT=10
SCENARIOS=(lift_ride escalator_ride gift_wrap checkout_shopping_round photo)

[[ -x "$BIN" ]] || { echo "soak_memory: no game binary at $BIN (build it first)" >&2; exit 2; }
rm -rf "$OUT"
mkdir -p "$OUT"

# Each scenario's steps without its expectations, dumps, screenshots and start lines; every
# scenario begins in the supermarket.
steps() {
  grep -v -e '^#' -e '^scene ' -e '^dump ' -e '^screenshot ' -e '^click Canvas/Play' \
    -e '^[[:space:]]*$' "$ROOT/tests/scenarios/$1.script"
}
{
  echo "scene GameScene"
  echo "frames 60"
  for ((r = 0; r < ROUNDS; r++)); do
    for s in "${SCENARIOS[@]}"; do
      echo "invoke Scene Manager -> SceneManager.SetScene(Supermarket)"
      echo "frames 30"
      steps "$s"
    done
  done
} >"$OUT/body.script"

# Markers the watcher sees from outside: a screenshot once the first game minute (3600 frames
# at 60 per second) has run, one at the end, each followed by frames enough to be read.
awk -v marker="$OUT/minute.png" '
  { print }
  { n += ($1 == "frames") ? $2 : 1 }
  !done && n >= 3600 { print "screenshot " marker; print "frames 600"; done = 1 }
' "$OUT/body.script" >"$OUT/soak.script"
{
  echo "screenshot $OUT/end.png"
  echo "frames 3000"
} >>"$OUT/soak.script"
frames=$(awk '{ n += ($1 == "frames") ? $2 : 1 } END { print n }' "$OUT/soak.script")

"$BIN" --headless --script "$OUT/soak.script" --fixed-dt 0.0166667 --seed 7 --mute \
  --data "$ROOT/data" --user-dir "$OUT/user" >"$OUT/log.txt" 2>&1 &
pid=$!
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true; }
first=""
last=""
peak=0
while kill -0 "$pid" 2>/dev/null; do
  now=$(rss)
  [[ -n "$now" ]] && ((now > peak)) && peak=$now
  [[ -z "$first" && -f "$OUT/minute.png" ]] && first=$(rss)
  [[ -z "$last" && -f "$OUT/end.png" ]] && last=$(rss)
  sleep 0.05
done
status=0
wait "$pid" || status=$?
if ((status != 0)); then
  echo "soak_memory: the game exited with status $status; see $OUT/log.txt" >&2
  tail -5 "$OUT/log.txt" >&2
  exit 1
fi
if [[ -z "$first" || -z "$last" ]]; then
  echo "soak_memory: the run ended before its memory could be read (too few rounds?)" >&2
  exit 1
fi
errors=$(grep -c '^\[error\]' "$OUT/log.txt" || true)
growth=$(((last - first) * 100 / first))
printf 'soak_memory: %d rounds, %d frames (%d game minutes), %d error lines\n' \
  "$ROUNDS" "$frames" $((frames / 3600)) "$errors"
printf 'soak_memory: resident after the first minute %d KB, at the end %d KB (%+d %%), peak %d KB\n' \
  "$first" "$last" "$growth" "$peak"
if ((growth > LIMIT_PERCENT)); then
  echo "soak_memory: resident memory grew by more than $LIMIT_PERCENT %" >&2
  exit 1
fi
