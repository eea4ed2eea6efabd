#!/usr/bin/env bash
# The style checks every engineer runs before landing, and CI runs on every change:
#   1. clang-format: every C++ file under src/ is formatted as .clang-format says;
#   2. clang-tidy: the checks in .clang-tidy (listed and explained in docs/style.md) find
#      nothing in src/.
# Any finding fails. Fix it, or silence it on its line with NOLINT(check) and a reason.
#   tools/check_style.sh            every file under src/ (what CI runs)
#   tools/check_style.sh --changed  only the files changed since main (quick, before landing;
#                                   STYLE_BASE=REV compares with REV instead)
#   tools/check_style.sh --fix      rewrites the formatting in place, then checks
# Needs the Debian packages clang-format and clang-tidy (tools/setup.sh installs them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
BUILD_DIR="${WOBBLEMART_STYLE_BUILD_DIR:-$ROOT/build-style}"
JOBS="${JOBS:-${WOBBLEMART_JOBS:-$(nproc)}}"

changed=0
fix=0
for arg in "$@"; do
  case "$arg" in
    --changed) changed=1 ;;
    --fix) fix=1 ;;
    *) echo "check_style: unknown argument $arg" >&2; exit 2 ;;
  esac
done

for tool in clang-format clang-tidy run-clang-tidy; do
  command -v "$tool" >/dev/null || {
    echo "check_style: $tool is missing; run tools/setup.sh (as root) or install clang-format clang-tidy" >&2
    exit 2
  }
done

if ((changed)); then
  base=${STYLE_BASE:-$(git merge-base HEAD main 2>/dev/null || echo HEAD)}
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$base" -- src; git ls-files --others --exclude-standard -- src; } |
    grep -E '\.(cpp|h)$' | sort -u)
else
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.h' | sort -u)
fi
# Files deleted in the working tree are not checked.
existing=()
for f in "${files[@]}"; do [[ -f "$f" ]] && existing+=("$f"); done
files=("${existing[@]+"${existing[@]}"}")
if ((${#files[@]} == 0)); then
  echo "check_style: no C++ files to check"
  exit 0
fi

status=0
if ((fix)); then clang-format -i "${files[@]}"; fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/check_style_format.$$; then
  status=1
  grep -E '^[^ ].*: (error|warning):' /tmp/check_style_format.$$ | sed -E 's/: (error|warning): .*/: not formatted (clang-format -i)/' | sort -u >&2
fi
rm -f /tmp/check_style_format.$$

# clang-tidy needs the compile commands of a configured (not built) tree.
if [[ ! -f "$BUILD_DIR/compile_commands.json" ]]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DWOBBLEMART_TESTS=OFF -DWOBBLEMART_BENCH=OFF >/dev/null
else
  cmake "$BUILD_DIR" >/dev/null  # picks up new source files
fi
sources=()
for f in "${files[@]}"; do [[ "$f" == *.cpp ]] && sources+=("$ROOT/$f"); done
# A changed header is checked through the sources that include it directly.
if ((changed)); then
  for f in "${files[@]}"; do
    [[ "$f" == *.h ]] || continue
    while IFS= read -r user; do sources+=("$ROOT/$user"); done < <(grep -rlF "#include \"${f#src/}\"" src --include='*.cpp' || true)
  done
fi
if ((${#sources[@]})); then
  mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sort -u)
  out=$(mktemp)
  # Only whole-path regexes reach run-clang-tidy; each source is named exactly.
  regex=$(printf '%s\n' "${sources[@]}" | sed 's/[.[\*^$()+?{|]/\\&/g' | paste -sd'|')
  if ! run-clang-tidy -quiet -p "$BUILD_DIR" -j "$JOBS" "^($regex)\$" >"$out" 2>&1; then status=1; fi
  findings=$(sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -E '^/.*: (warning|error): ' | sed "s#^$ROOT/##" | sort -u || true)
  if [[ -n "$findings" ]]; then
    status=1
    echo "$findings" >&2
  elif ((status)); then
    sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -vE '^(clang-tidy|Running|[0-9]+ warnings? generated|Suppressed)' | head -40 >&2
  fi
  rm -f "$out"
fi

if ((status)); then
  echo "check_style: findings above; fix them or NOLINT(check) with a reason (docs/style.md)" >&2
else
  echo "check_style: ${#files[@]} files clean"
fi
exit $status
