#!/usr/bin/env bash
# The largest run: a table of 25000 records against a user file of 25000
# users, in update-and-append mode, in batch.  Prints the run's time.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-25000}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target queldran queldran-make-board >/dev/null
board=build/bench-board
rm -rf "$board" && mkdir -p "$board"
build/queldran-make-board bench "$board" "$n"
printf 'MODE=UPDATE\r\nMODE=APPEND\r\nLOGLEVEL=5\r\n' >"$board/QUELDRAN.CFG"
start=$(date +%s.%N)
set +e
(cd "$board" && ../queldran </dev/null 2>/dev/null)
code=$?
set -e
end=$(date +%s.%N)
echo "exit code $code; $(grep -c 'updated ok' "$board/ERROR.LOG") updated, $(grep -c 'added ok' "$board/ERROR.LOG") added, $(grep -c 'is full' "$board/ERROR.LOG") refused (full)"
printf 'seconds: %.2f\n' "$(echo "$end - $start" | bc)"
