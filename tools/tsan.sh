#!/usr/bin/env bash
# Builds the game tests with ThreadSanitizer (in build-tsan/) and runs them: the plug-in's
# off-thread callbacks, the lock-free event subscription and the dialogs answered from a worker
# thread are the code it is for. Not part of CI (a second sanitizer build costs minutes).
#   tools/tsan.sh [GTEST_FILTER]     default: every game test
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-tsan"
if [[ ! -f "$BUILD/build.ninja" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWOBBLEMART_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
fi
cmake --build "$BUILD" --target game_tests --parallel "${JOBS:-4}"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$BUILD/tests/game_tests" --gtest_filter="${1:-*}"
