#!/usr/bin/env bash
# Builds everything and runs every test.  This is what CI runs (.ci/run).
#
#   1. the test dependencies (scripts/install-test-deps.sh, when present);
#   2. the normal build (build/) and all its tests;
#   3. the same tests over a build with AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-asan/): the end-to-end tests then
#      run the sanitized queldran;
#   4. the libFuzzer targets (build-fuzz/, clang), each for a short fixed
#      time over its seed corpus and the inputs of its past findings.
#
# Any failing test, sanitizer report or fuzzer crash fails the script.
# docs/fuzzing.md has the long fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${QUELDRAN_FUZZ_SECONDS:-20}
summaries=$(mktemp)
trap 'rm -f "$summaries"' EXIT

stage() { printf '\n==== %s\n' "$*"; }

# Runs ctest in a build directory; its summary lines are kept for the end.
run_ctest() {
  local dir=$1
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" | tee "$dir/ctest.log"
  { echo "$dir:"; grep -E 'tests passed|tests failed|Total Test time' "$dir/ctest.log"; } \
    >> "$summaries"
}

if [[ -f scripts/install-test-deps.sh ]]; then
  stage "test dependencies"
  bash scripts/install-test-deps.sh
fi

stage "normal build (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
run_ctest build

# Clang where there is one: g++ 12 warns falsely about <regex> under the
# sanitizers, and the fuzz build needs clang anyway.
stage "sanitizer build (build-asan/)"
sanitizer_cxx=$(command -v clang++ || command -v g++)
CXX=$sanitizer_cxx cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELDRAN_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_ctest build-asan

stage "fuzz build (build-fuzz/)"
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed: the fuzz targets cannot be built" >&2
  exit 1
fi
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELDRAN_FUZZ=ON -DQUELDRAN_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"

# target:max_len - the dBase targets need room for several records.
for entry in config:2048 dbf:8192 builder:2048 repair:16384 from_csv:8192; do
  target=${entry%%:*}
  max_len=${entry#*:}
  stage "fuzz_$target for ${fuzz_seconds}s"
  work=$(mktemp -d)
  inputs=(fuzz/corpus/"$target")
  [[ -d fuzz/regressions/$target ]] && inputs+=(fuzz/regressions/"$target")
  # New inputs go to the scratch directory, never into the committed corpus.
  if ! build-fuzz/fuzz/fuzz_"$target" -max_total_time="$fuzz_seconds" \
      -timeout=10 -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="$work/" "$work" "${inputs[@]}" 2>"$work/log"; then
    tail -n 60 "$work/log" >&2
    echo "fuzz_$target found a fault; the input is kept in $work" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)' "$work/log" || true
  echo "fuzz_$target: no crash"
  rm -rf "$work"
done

stage "summary"
cat "$summaries"
