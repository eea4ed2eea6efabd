#!/usr/bin/env bash
# Checks an installed game: every shipped data file is there, the desktop files are valid, and
# the installed program starts headless from there with no --data, finding its data by itself.
#   tests/install/check_install.sh SOURCE_DIR PREFIX
# PREFIX is where bin/ and share/ are: a `cmake --install --prefix` folder, or the usr/ of an
# unpacked Debian package.
set -euo pipefail
SRC="$1"
PREFIX="$2"
APP_ID=com.wobblemart.supermarket
fail=0
problem() {
  echo "check_install: $*" >&2
  fail=1
}

# bin/ from `cmake --install`; games/ in the Debian package, as Debian keeps games.
PROGRAM="$PREFIX/bin/wobblemart"
[[ -x "$PROGRAM" ]] || PROGRAM="$PREFIX/games/wobblemart"
[[ -x "$PROGRAM" ]] || problem "no program at $PREFIX/bin/wobblemart or $PREFIX/games/wobblemart"
# The web view's helper, where the game looks for it from its own folder.
[[ -x "$PREFIX/lib/wobblemart/wobblemart-webview" ]] ||
  problem "no web view helper at lib/wobblemart/wobblemart-webview"
# Every data file the game ships, the built sample bundle among them; the bundle's sources are
# not read at run time.
while IFS= read -r -d '' f; do
  rel="${f#"$SRC/data/"}"
  [[ -f "$PREFIX/share/wobblemart/$rel" ]] || problem "data file missing: $rel"
done < <(find "$SRC/data" -path "$SRC/data/BundleSources" -prune -o -type f -print0)
[[ -f "$PREFIX/share/wobblemart/Bundles/decorations.bundle" ]] ||
  problem "the sample bundle is not installed"

desktop="$PREFIX/share/applications/$APP_ID.desktop"
metainfo="$PREFIX/share/metainfo/$APP_ID.metainfo.xml"
for f in "$desktop" "$metainfo" "$PREFIX/share/icons/hicolor/scalable/apps/$APP_ID.svg"; do
  [[ -f "$f" ]] || problem "missing ${f#"$PREFIX/"}"
done
for px in 48 64 128 256 512; do
  [[ -s "$PREFIX/share/icons/hicolor/${px}x${px}/apps/$APP_ID.png" ]] || problem "no ${px}px icon"
done
ls "$PREFIX/share/man/man6/wobblemart.6"* >/dev/null 2>&1 || problem "no manual page"
if [[ -f "$desktop" ]]; then
  desktop-file-validate "$desktop" || problem "desktop-file-validate refused the desktop entry"
fi
if [[ -f "$metainfo" ]]; then
  # No network here: the screenshots' addresses are not fetched.
  appstreamcli validate --no-net --explain "$metainfo" >/dev/null ||
    problem "appstreamcli refused the metainfo: $(appstreamcli validate --no-net "$metainfo" 2>&1)"
fi

# One version: the program's (from the project's) is the one the Debian changelog releases.
if [[ -x "$PROGRAM" && -f "$SRC/debian/changelog" ]]; then
  released="$(sed -n '1s/^[^(]*(\([^)-]*\).*/\1/p' "$SRC/debian/changelog")"
  shown="$("$PROGRAM" --version | awk '{print $2}')"
  [[ "$released" == "$shown" ]] ||
    problem "the program says version $shown, the Debian changelog releases $released"
fi

# Started from elsewhere, with a fresh user folder and no --data.
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
if [[ -x "$PROGRAM" ]]; then
  (cd "$run" && "$PROGRAM" --headless --frames 60 --fixed-dt 0.02 \
    --user-dir "$run/user" --dump "$run/dump.json" >"$run/out.txt" 2>&1) ||
    problem "the installed program failed: $(tail -5 "$run/out.txt")"
  if [[ -f "$run/dump.json" ]]; then
    python3 - "$run/dump.json" "$PREFIX/share/wobblemart" <<'PY' || problem "the installed run is not right"
import json, sys
dump = json.load(open(sys.argv[1]))
bad = []
if dump.get("scene") != "StartScene":
    bad.append("the start screen did not load: scene %r" % dump.get("scene"))
for line in dump.get("logs", []):
    if line.get("level") == "error":
        bad.append("error line: " + line.get("text", ""))
for b in bad:
    print("check_install: " + b, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
  else
    problem "the installed program wrote no dump"
  fi
fi
exit "$fail"
