#!/usr/bin/env bash
# A long fuzzing campaign: builds the fuzz targets (tests/fuzz, clang with libFuzzer and both
# sanitizers) in build-fuzz/, then runs every target (or those named) for SECONDS each, one
# after another, keeping what they find.
#   tools/fuzz.sh [SECONDS] [TARGET...]        e.g. tools/fuzz.sh 3600 fuzz_scene
# The corpus grows in build-fuzz/campaign/corpus/<target>/ across campaigns (seeded from the
# shipped files each time); inputs that crash or break a property are kept in
# build-fuzz/campaign/<target>/crashes/. Replay one with: build-fuzz/<target> FILE
# Campaigns on different targets may run side by side (FUZZ_BUILD_JOBS limits the build).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-600}"
shift || true
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
command -v clang++-14 >/dev/null || {
  echo "fuzz: clang++-14 is missing: run tools/setup.sh (it installs clang-14 and its runtime)" >&2
  exit 1
}
[[ -f "$BUILD/build.ninja" ]] || CXX=clang++-14 cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -G Ninja
cmake --build "$BUILD" --parallel "${FUZZ_BUILD_JOBS:-$(nproc)}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"
WORK="$BUILD/campaign"
status=0
while IFS='|' read -r target bin maxlen seeds; do
  [[ -n "$target" ]] || continue
  if (($#)) && [[ " $* " != *" $target "* ]]; then continue; fi
  echo "fuzz: $target for ${SECONDS_EACH}s"
  if ! cmake -DBIN="$bin" -DSRC="$ROOT" -DOUT="$WORK/$target" -DCORPUS="$WORK/corpus/$target" \
      -DSECONDS="$SECONDS_EACH" -DMAX_LEN="$maxlen" -DSEEDS="$seeds" \
      -P "$ROOT/tests/fuzz/run_fuzz.cmake"; then
    echo "fuzz: $target FOUND A PROBLEM: $(ls -t "$WORK/$target/crashes" | head -1)" \
      "(log: $WORK/$target/fuzz.log)"
    status=1
  fi
done <"$BUILD/fuzz-targets.txt"
exit $status
