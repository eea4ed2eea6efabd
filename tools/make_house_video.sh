#!/usr/bin/env bash
# Makes the house advert video data/Resources/Ads/farm.webm from our own SVG art: the farm
# scene with the tractor driving across it, bouncing on the bumps, ten seconds, no sound.
#
# Usage: tools/make_house_video.sh [OUTPUT_FILE]
# Needs the Debian ffmpeg tool (its SVG reader and VP9 encoder). Reruns give the same picture;
# the file is committed, so the build itself does not need ffmpeg.
set -euo pipefail
script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd -- "$script_dir/.." && pwd)
OUT=${1:-$repo_root/data/Resources/Ads/farm.webm}
SRC=$script_dir/house_video
command -v ffmpeg >/dev/null || { echo "make_house_video: ffmpeg is not installed (apt-get install ffmpeg)" >&2; exit 1; }

# 640 × 360: the overlay scales it up; the tractor (360 × 340 drawn at half size) enters from
# the left, crosses in 8 s and rocks a little as it goes.
ffmpeg -loglevel error -y \
  -loop 1 -framerate 30 -i "$SRC/farm_scene.svg" \
  -loop 1 -framerate 30 -i "$SRC/tractor.svg" \
  -filter_complex "[0:v]scale=640:360,format=rgba[bg];[1:v]scale=180:170,format=rgba[tr];[bg][tr]overlay=x='-180+t*100':y='150+3*sin(t*14)':format=auto,format=yuv420p[v]" \
  -map "[v]" -t 10 -r 30 -c:v libvpx-vp9 -b:v 0 -crf 42 -deadline good -cpu-used 4 -row-mt 0 \
  -threads 1 -an -f webm "$OUT"
echo "make_house_video: wrote $OUT ($(stat -c %s "$OUT") bytes)"
