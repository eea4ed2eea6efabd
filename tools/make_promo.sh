#!/usr/bin/env bash
# Makes the shipped cross-promotion files in data/MoreApps from the drawings in tools/promo:
# thumbnails and strip icons as PNG (downloaded pictures are PNG, JPEG or GIF), and one short
# promotional video per sibling game. The outputs are committed; run this again after changing
# a drawing. Needs rsvg-convert (librsvg2-bin) and ffmpeg (ffmpeg), neither of which the game or
# its tests need.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SRC="$ROOT/tools/promo"
OUT="$ROOT/data/MoreApps"
for tool in rsvg-convert ffmpeg; do
  command -v "$tool" >/dev/null || { echo "make_promo: $tool is missing (apt-get install librsvg2-bin ffmpeg)" >&2; exit 1; }
done
mkdir -p "$OUT/thumbs" "$OUT/icons" "$OUT/videos"

games=(bakery farm aquarium firestation garden)
for g in "${games[@]}"; do
  rsvg-convert -w 256 -h 256 "$SRC/$g.svg" -o "$OUT/thumbs/$g.png"
  rsvg-convert -w 128 -h 128 "$SRC/$g.svg" -o "$OUT/icons/$g.png"
done

# Each video: the game's drawing bobbing across a soft backdrop for six seconds, with a little
# two-note tune, small enough to ship (320×240, H.264 and AAC in MP4).
colours=(FFE3EE E6F7FF DFF6FF FFF5CC E8FFE8)
i=0
for g in bakery farm aquarium; do
  rsvg-convert -w 160 -h 160 "$SRC/$g.svg" -o "$OUT/videos/.$g-frame.png"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=0x${colours[$i]}:s=320x240:r=25:d=6" \
    -loop 1 -t 6 -i "$OUT/videos/.$g-frame.png" \
    -f lavfi -i "sine=f=523:d=6,volume=0.15" -f lavfi -i "sine=f=659:d=6,volume=0.10" \
    -filter_complex "[1:v]format=rgba[pic];[0:v][pic]overlay=x='(W-w)/2+60*sin(2*PI*t/3)':y='(H-h)/2+12*sin(2*PI*t)'[v];[2:a][3:a]amix=inputs=2,apulsator=hz=2[a]" \
    -map "[v]" -map "[a]" -c:v libx264 -preset veryslow -crf 30 -pix_fmt yuv420p \
    -c:a aac -b:a 48k -movflags +faststart -shortest "$OUT/videos/$g.mp4"
  rm -f "$OUT/videos/.$g-frame.png"
  i=$((i + 1))
done
echo "make_promo: wrote $(find "$OUT" -type f \( -name '*.png' -o -name '*.mp4' \) | wc -l) files under data/MoreApps"
