#!/usr/bin/env bash
# Checks the Debian packages the build needs, installs the missing ones (as root), then
# configures and builds. Safe to run again: it installs nothing when nothing is missing and
# rebuilds only what changed.
#   tools/setup.sh [BUILD_DIR] [extra cmake args...]
#   WOBBLEMART_TARGETS="wobblemart" tools/setup.sh ...   builds only those targets (./play);
#       by default everything is built (./test)
#   WOBBLEMART_JOBS=N caps the build's (and ./test's) parallel jobs; the default is every core
#   tools/setup.sh --web [WEB_BUILD_DIR] [extra cmake args...]   the browser build (Emscripten),
#       with the browser its tests run in; the page lands in WEB_BUILD_DIR/web
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WEB=0
if [[ "${1:-}" == "--web" ]]; then
  WEB=1
  shift
fi
if ((WEB)); then
  BUILD_DIR="${1:-$ROOT/build-web}"
else
  BUILD_DIR="${1:-$ROOT/build}"
fi
shift || true

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libfontconfig-dev fonts-dejavu-core zlib1g-dev uuid-dev
  libbox2d-dev nlohmann-json3-dev libpugixml-dev libcurl4-openssl-dev ca-certificates
  libwebkit2gtk-4.1-dev libzip-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev xvfb xauth
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  sox libsox-fmt-all
  clang-14 libclang-rt-14-dev
  clang-format clang-tidy
  librsvg2-bin help2man desktop-file-utils appstream
)
# Only for the browser build and its tests: the compiler, the JS optimiser's modules, the
# screenshot writer, the font tools that find the font packed into the page, and the browser.
WEB_PACKAGES=(emscripten node-acorn libstb-dev fontconfig fonts-dejavu-core chromium python3)
if ((WEB)); then
  PACKAGES=("${WEB_PACKAGES[@]}")
fi

# shellcheck source=tools/packages.sh
source "$ROOT/tools/packages.sh"
ensure_packages setup "${PACKAGES[@]}"

# The sounds are made by our own synthesis script; make any that are missing.
if [[ -x "$ROOT/tools/make_sounds.sh" ]] && ! ls "$ROOT/data/Resources/Audio/"*.ogg >/dev/null 2>&1; then
  "$ROOT/tools/make_sounds.sh"
fi

if ((WEB)); then
  if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
    emcmake cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DWOBBLEMART_WERROR=ON "$@"
  fi
  cmake --build "$BUILD_DIR" --parallel "${WOBBLEMART_JOBS:-$(nproc)}"
  exit 0
fi

if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DWOBBLEMART_WERROR=ON "$@"
fi
targets=()
for t in ${WOBBLEMART_TARGETS:-}; do
  targets+=(--target "$t")
done
cmake --build "$BUILD_DIR" --parallel "${WOBBLEMART_JOBS:-$(nproc)}" "${targets[@]}"
