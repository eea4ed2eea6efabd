#!/usr/bin/env bash
# Builds the Debian package from the tree, checks it (lintian, and through check_install.sh the
# desktop entry, the metainfo, every data file and a headless start of the installed program
# unpacked into a temporary root).
#   tools/package.sh [OUT_DIR]    the .deb lands in OUT_DIR (default build-deb/)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build-deb}"
# The tools that build and check a package; the build's own packages come from setup.sh.
TOOLS=(debhelper dpkg-dev lintian fakeroot)
# shellcheck source=tools/packages.sh
source "$ROOT/tools/packages.sh"
ensure_packages package "${TOOLS[@]}"
(cd "$ROOT" && dpkg-checkbuilddeps)

# Built from a copy of the tracked files, so the tree's own build folders stay out and the
# package's files land in OUT_DIR.
rm -rf "$OUT"
mkdir -p "$OUT/src"
(cd "$ROOT" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$OUT/src"
(cd "$OUT/src" && DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" dpkg-buildpackage -b -us -uc)
deb="$(ls "$OUT"/wobblemart_*.deb)"
echo "package: built $deb"
dpkg-deb --info "$deb" | sed -n '/Depends/p'
# Lintian's warnings fail the check too; any override says why in debian/*lintian-overrides.
lintian --fail-on error,warning --display-info "$OUT"/wobblemart_*.changes

root="$OUT/root"
dpkg-deb -x "$deb" "$root"
"$ROOT/tests/install/check_install.sh" "$OUT/src" "$root/usr"
echo "package: $deb checked"
