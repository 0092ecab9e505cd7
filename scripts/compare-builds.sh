#!/usr/bin/env bash
# Every output of queldran and of each queldran-tool subcommand, byte for
# byte, from two builds on the benchmark's boards (the big board and the
# warnings board: 12501 users, a table of 25000 records): what a change
# meant to leave the bytes alone is checked here.  Standard output and
# error, exit codes and every file written are compared; only the clock
# readings (the log's date and times, restore's file times) are masked,
# since the two runs fall at different moments.
#
#   bash scripts/compare-builds.sh OLD_BUILD_DIR NEW_BUILD_DIR
#
# e.g. git worktree add /tmp/old HEAD~5 && cmake -S /tmp/old -B /tmp/old/build
# -DQUELDRAN_TESTS=OFF && cmake --build /tmp/old/build --target queldran
# queldran-tool, then compare with build/.  Exits 1 when anything differs.
set -u
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# outputs BUILD OUT BOARD: each command in turn on one copy of the board.
outputs() {
  local b=$1 o=$2 n=0
  mkdir -p "$o"
  cp -a "$3" "$o/board"
  cd "$o/board" || exit 1
  local t=$b/queldran-tool
  run() {
    n=$((n + 1))
    local name=$1
    shift
    "$@" >"$o/$n-$name.out" 2>"$o/$n-$name.err"
    echo "$?" >"$o/$n-$name.rc"
  }
  run fields "$t" fields
  run template "$t" template TPL.DBF
  run dump-bbs "$t" dump USERLOG.BBS
  run export "$t" export USERLOG.BBS EXP.DBF
  run export-raw "$t" export --raw USERLOG.BBS EXPRAW.DBF
  run dump-export "$t" dump EXP.DBF
  run dump-table "$t" dump USERLOG.DBF
  run to-csv "$t" to-csv EXP.DBF EXP.CSV
  run to-csv-stdout "$t" to-csv USERLOG.DBF -
  run from-csv "$t" from-csv EXP.CSV FROM.DBF
  run repair "$t" repair EXP.DBF REP.DBF
  run preview "$t" preview
  run preview-diff "$t" preview --diff
  run preview-json "$t" preview --diff --json
  run queldran sh -c "'$b/queldran' </dev/null"
  run restore "$t" restore
  local f
  for f in *; do [ -f "$f" ] && cp "$f" "$o/file-$f"; done
  cd - >/dev/null || exit 1
}

mask() {
  sed -E 's/[ 0-9]?[0-9]:[0-9]{2}:[0-9]{2} [ap]\.m\./<time>/g
          s/^[A-Z][a-z]+day [A-Z][a-z]+ [0-9]{1,2}, [0-9]{4}, /<date>, /
          s/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?/<stamp>/g' "$1"
}

differs=0
for kind in realistic warnings; do
  board=$work/boards/$kind
  mkdir -p "$board"
  "$new/queldran-make-board" "$kind" "$board" 12501 25000 >/dev/null
  printf 'MODE=UPDATE\r\nMODE=APPEND\r\nLOGLEVEL=5\r\n' >"$board/QUELDRAN.CFG"
  outputs "$old" "$work/old-$kind" "$board"
  outputs "$new" "$work/new-$kind" "$board"
  same=0
  for f in $(cd "$work/old-$kind" && ls | grep -v '^board$'; cd "$work/new-$kind" && ls | grep -v '^board$'); do
    a=$work/old-$kind/$f b=$work/new-$kind/$f
    if [[ ! -f $a || ! -f $b ]]; then
      echo "$kind: $f is made by one build only"; differs=1
    elif cmp -s "$a" "$b" || cmp -s <(mask "$a") <(mask "$b"); then
      same=$((same + 1))
    else
      echo "$kind: $f differs"; differs=1
    fi
  done
  echo "$kind board: $((same / 2)) outputs the same"
done
exit $differs
