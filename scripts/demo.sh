#!/usr/bin/env bash
# Builds queldran, lays out a sample board in build/demo-board and runs an
# update-and-append import on it, in batch.  Run it again to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target queldran queldran-make-board >/dev/null

board=build/demo-board
rm -rf "$board" && mkdir -p "$board"
build/queldran-make-board sample "$board"
cp sample/QUELDRAN.CFG "$board/"

show_users() {
  # The user names: the first 30 bytes of each 512-byte record, to the NUL.
  local n=$(( $(wc -c <"$1") / 512 )) i
  for ((i = 0; i < n; i++)); do
    printf '    record %d: %s\n' "$i" \
      "$(dd if="$1" bs=512 skip="$i" count=1 2>/dev/null | head -c 30 | tr '\0' '\n' | head -n 1)"
  done
}

echo "== The board before the run (USERLOG.BBS, one line per user):"
show_users "$board/USERLOG.BBS"
echo
echo "== queldran (batch: messages go to standard error)"
# Standard output must not be the terminal this script was typed on, or the
# run would draw its full screen there and the lines below would overwrite
# it: through a pipe it is a batch run wherever the demo is started.
set +e
(cd "$board" && ../queldran </dev/null) | cat
code=${PIPESTATUS[0]}
set -e
echo
echo "== exit code: $code"
echo "== The board after the run:"
show_users "$board/USERLOG.BBS"
echo
echo "== ERROR.LOG:"
cat "$board/ERROR.LOG" | tr -d '\r'
echo "== Backups: $(cd "$board" && ls ULOG*.BAK | tr '\n' ' ')"
echo "(Run build/queldran in $board from a terminal to see the full screen.)"
