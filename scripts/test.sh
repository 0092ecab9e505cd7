#!/usr/bin/env bash
# Builds everything and runs every test.  This is what CI runs (.ci/run).
#
#   1. the test dependencies (scripts/install-test-deps.sh, when present);
#   2. the normal build (build/) and all its tests;
#   3. the same tests over a build with AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-asan/): the end-to-end tests then
#      run the sanitized queldran;
#   4. the libFuzzer targets (build-fuzz/, clang), each for a short fixed
#      time over its seed corpus and the inputs of its past findings;
#   5. the Windows build (build-windows/, mingw-w64) and its tests under
#      Wine: the in-process tests, the end-to-end runs beside the native
#      ones (scripts/windows-e2e.sh) and the screen in tmux
#      (scripts/windows-screen.sh).  Skipped with a message where the cross
#      compiler, GoogleTest's sources or Wine cannot be had.
#
# Any failing test, sanitizer report or fuzzer crash fails the script; the
# test stages still all run, so that the last lines name every skipped test
# and add every stage up in one line: "N passed, M failed, K skipped".  A
# failing build stops the script at once.  docs/fuzzing.md has the long fuzz
# runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${QUELDRAN_FUZZ_SECONDS:-20}
summaries=$(mktemp)
trap 'rm -f "$summaries"' EXIT
passed=0 failed=0 skipped=0
skipped_names=()

stage() { printf '\n==== %s\n' "$*"; }

# Adds one stage's counts to the totals and keeps its line for the end.
tally() {
  local name=$1 p=$2 f=$3 s=$4
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  echo "$name: $p passed, $f failed, $s skipped" >>"$summaries"
}

# Runs ctest in a build directory and counts its tests.  ctest counts a
# skipped test among the passed ones and names it only under "The following
# tests did not run", so the skipped ones are taken from there.
run_ctest() {
  local dir=$1 total=0 fails=0 skips=0 line name
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" | tee "$dir/ctest.log" || true
  line=$(grep -E 'tests failed out of [0-9]+' "$dir/ctest.log" | tail -n 1 || true)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    fails=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
  else
    # No summary at all: ctest itself could not run the suite.
    echo "$dir: ctest gave no summary" >&2
    fails=1 total=1
  fi
  while IFS= read -r name; do
    skips=$((skips + 1))
    skipped_names+=("$dir: $name")
  done < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$dir/ctest.log")
  tally "$dir" $((total - fails - skips)) "$fails" "$skips"
}

# A script stage whose last line says "<name>: P of T ...": P passed, the
# rest failed; a line that says "skipped" counts the stage as one skipped.
tally_script() {
  local name=$1 log=$2 line
  line=$(grep -E "^$name:" "$log" | tail -n 1 || true)
  if [[ $line =~ ^$name:\ ([0-9]+)\ of\ ([0-9]+) ]]; then
    tally "$name" "${BASH_REMATCH[1]}" $((BASH_REMATCH[2] - BASH_REMATCH[1])) 0
  elif [[ $line == *skipped* ]]; then
    skipped_names+=("$line")
    tally "$name" 0 0 1
  else
    echo "$name: the script ended without its count" >&2
    tally "$name" 0 1 0
  fi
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
fuzz_passed=0 fuzz_failed=0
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
    fuzz_failed=$((fuzz_failed + 1))
    continue
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)' "$work/log" || true
  echo "fuzz_$target: no crash"
  fuzz_passed=$((fuzz_passed + 1))
  rm -rf "$work"
done
tally fuzz "$fuzz_passed" "$fuzz_failed" 0

stage "Windows build (build-windows/, mingw-w64, tests under Wine)"
windows_skip=""
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null &&
   ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
  windows_skip="the mingw-w64 cross compiler (g++-mingw-w64-x86-64) is not installed"
elif [[ ! -f /usr/src/googletest/CMakeLists.txt ]]; then
  windows_skip="GoogleTest's sources (/usr/src/googletest, Debian's googletest) are missing"
fi
if [[ -n $windows_skip ]]; then
  echo "Windows stage skipped: $windows_skip"
  skipped_names+=("windows: the whole stage ($windows_skip)")
  tally windows 0 0 1
else
  have_wine=0
  if command -v wine >/dev/null || command -v wine64 >/dev/null; then
    have_wine=1
    # A Wine prefix of the build's own, made once (a few seconds), so that
    # neither the build's board maker nor the tests depend on or change the
    # user's ~/.wine.
    export WINEPREFIX=$PWD/build-windows/wine-prefix WINEDEBUG=-all
    if [[ ! -d $WINEPREFIX/drive_c ]]; then
      mkdir -p build-windows
      wineboot -i >/dev/null 2>&1 || wine cmd /c exit >/dev/null 2>&1 || true
    fi
  fi
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-windows -j"$jobs"
  if [[ $have_wine == 0 ]]; then
    echo "Windows tests skipped: Wine is not installed (the .exe files are built)"
    skipped_names+=("windows: the tests under Wine (Wine is not installed; the .exe files are built)")
    tally windows 0 0 1
  else
    run_ctest build-windows
    stage "Windows end-to-end runs under Wine"
    bash scripts/windows-e2e.sh build build-windows | tee build-windows/e2e.log || true
    tally_script windows-e2e build-windows/e2e.log
    stage "Windows screen under Wine's console (tmux)"
    # Its last line says how it went, or that it was skipped (no tmux).
    bash scripts/windows-screen.sh build build-windows | tee build-windows/screen.log || true
    tally_script windows-screen build-windows/screen.log
  fi
fi

stage "summary"
cat "$summaries"
for name in ${skipped_names[@]+"${skipped_names[@]}"}; do
  echo "skipped: $name"
done
echo "$passed passed, $failed failed, $skipped skipped"
[[ $failed == 0 ]]
