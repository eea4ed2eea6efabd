#!/usr/bin/env bash
# Cold start, download size and frame rate of the browser build in headless Chromium, for
# docs/performance.md. Builds nothing: run `tools/setup.sh --web` first.
#   tools/web_measure.sh [WEB_BUILD_DIR] [RUNS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PAGE="${1:-$ROOT/build-web}/web"
RUNS="${2:-3}"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
DRIVER="$ROOT/tests/web/run_in_browser.py"

echo "download (bytes, raw / gzip -9):"
total=0
for f in wobblemart.wasm wobblemart.data wobblemart.js loader.js index.html; do
  raw=$(stat -c%s "$PAGE/$f")
  gz=$(gzip -9c "$PAGE/$f" | wc -c)
  total=$((total + gz))
  printf "  %-16s %9d %9d\n" "$f" "$raw" "$gz"
done
printf "  %-16s %9s %9d\n" "total" "" "$total"

show() { python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(sys.argv[2] % d)" "$@"; }
echo "start screen (ms from navigation): runtime ready, pictures decoded, first frame"
for i in $(seq "$RUNS"); do
  rm -rf "$OUT/s"
  python3 "$DRIVER" --page "$PAGE" --out "$OUT/s" --measure 1 --timeout 120 >/dev/null
  show "$OUT/s/stats.json" "  %(runtimeMs).0f  %(picturesMs).0f  %(firstFrameMs).0f"
done
echo "supermarket frames per second over 5 s: the page's own pacing, then unpaced"
for flags in "" "--disable-gpu-vsync --disable-frame-rate-limit"; do
  rm -rf "$OUT/f"
  extra=()
  for f in $flags; do extra+=("--browser-flag=$f"); done
  python3 "$DRIVER" --page "$PAGE" --out "$OUT/f" --measure 5 --timeout 120 "${extra[@]}" \
    -- --data /data --user-dir /persistent --scene 1 >/dev/null
  show "$OUT/f/stats.json" "  %(fps).1f fps${flags:+ ($flags)}"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
