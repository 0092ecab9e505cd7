#!/usr/bin/env bash
# End-to-end runs of the Windows programs under Wine, each beside the same
# run of the native programs: every mode and the main ways a run ends, and
# the tool's subcommands.  Exit codes, standard output and error and every
# file of the board must be byte for byte the same (the log's date and
# times aside).
#
#   bash scripts/windows-e2e.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
#
# Wine runs with WINEDEBUG=-all, so only the program's own bytes reach
# standard error.
set -euo pipefail
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
wine=$(command -v wine || command -v wine64)
export WINEDEBUG=-all
# The native program writes UTF-8 to standard error under a UTF-8 locale,
# as the Windows one always does where standard error is no console.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# A log (or output that holds one) with its date and times made equal:
# the two runs may fall on either side of a second.  The working directory
# that a report names is each host's own spelling of its board directory
# ("/tmp/.../board", "Z:\tmp\...\board").
normal_log() {
  sed -E 's/[ 0-9]?[0-9]:[0-9]{2}:[0-9]{2} [ap]\.m\./<time>/g;
          s/^[A-Z][a-z]+day [A-Z][a-z]+ [0-9]{1,2}, [0-9]{4}, /<date>, /;
          s/the working directory "[^"]*"/the working directory "<board>"/' "$1"
}

# Compares two board directories file by file.
same_boards() {
  local a=$1 b=$2 f
  if ! diff <(cd "$a" && ls -A | sort) <(cd "$b" && ls -A | sort) >/dev/null; then
    echo "    the files differ: $(cd "$a" && ls -A | tr '\n' ' ') / $(cd "$b" && ls -A | tr '\n' ' ')"
    return 1
  fi
  for f in $(cd "$a" && ls -A); do
    [[ -d $a/$f ]] && { same_boards "$a/$f" "$b/$f" || return 1; continue; }
    if [[ $f == *.LOG ]]; then
      cmp -s <(normal_log "$a/$f") <(normal_log "$b/$f") && continue
    else
      cmp -s "$a/$f" "$b/$f" && continue
    fi
    echo "    $f differs"
    return 1
  done
}

# check NAME SETUP INPUT COMMAND...: lays out a board with SETUP (a shell
# snippet run in the board directory) twice, runs COMMAND natively in one
# and under Wine in the other, with INPUT as standard input, and compares.
check() {
  local name=$1 setup=$2 input=$3
  shift 3
  cases=$((cases + 1))
  local n="$work/$cases-native" w="$work/$cases-windows"
  local program=$1
  shift
  for d in "$n" "$w"; do
    mkdir -p "$d/board"
    (cd "$d/board" && eval "$setup")
    printf '%b' "$input" >"$d/stdin"
  done
  local nc=0 wc=0
  (cd "$n/board" && "$native/$program" "$@" <"$n/stdin" >"$n/out" 2>"$n/err") || nc=$?
  (cd "$w/board" && "$wine" "$windows/$program.exe" "$@" <"$w/stdin" \
     >"$w/out" 2>"$w/err") || wc=$?
  local ok=1
  [[ $nc == "$wc" ]] || { echo "    exit code $nc natively, $wc under Wine"; ok=0; }
  if [[ $program == queldran-tool ]]; then
    # The tool's messages are text written through the C++ streams, which
    # end their lines with CR LF on Windows.
    sed -i 's/\r$//' "$w/out" "$w/err"
  fi
  cmp -s <(normal_log "$n/out") <(normal_log "$w/out") ||
    { echo "    standard output differs"; diff "$n/out" "$w/out" | head -5 || true; ok=0; }
  cmp -s <(normal_log "$n/err") <(normal_log "$w/err") ||
    { echo "    standard error differs"; diff "$n/err" "$w/err" | head -5 || true; ok=0; }
  same_boards "$n/board" "$w/board" || ok=0
  if [[ $ok == 1 ]]; then
    echo "ok   $name (exit $nc)"
  else
    echo "FAIL $name"
    failures=$((failures + 1))
  fi
}

board="'$native/queldran-make-board' sample . >/dev/null"
cfg() { printf "%s\r\n" "$@" >QUELDRAN.CFG; }
export -f cfg

check "update" "$board; cfg MODE=UPDATE LOGLEVEL=5" "" queldran
check "append" "$board; cfg MODE=APPEND LOGLEVEL=5" "" queldran
check "update and append" "$board; cfg MODE=UPDATE MODE=APPEND LOGLEVEL=5" "" queldran
check "overwrite" "$board; cfg MODE=OVERWRITE LOGLEVEL=5" "" queldran
check "overwrite with pointers" \
  "$board; cfg MODE=UPDATE OVERWRITE_POINTERS=TRUE LOGLEVEL=4" "" queldran
check "names below a folder" \
  "mkdir SUB && (cd SUB && $board) && mv SUB/USERLOG.DBF TABLE.DBF &&
   cfg 'TBBS_PATH=sub\\' DBF_USERLOG=table.dbf 'ERROR_LOG=sub\\RUN.LOG' MODE=APPEND" \
  "" queldran
check "the log on standard output" "$board; cfg ERROR_LOG= LOGLEVEL=5" "" queldran
check "Esc on standard input" "$board; cfg MODE=UPDATE" 'kkk\033' queldran
check "debug pauses answered" "$board; cfg DEBUG=TRUE MODE=UPDATE" \
  '\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r' queldran
check "a debug pause at the end of input" "$board; cfg DEBUG=TRUE" "" queldran
check "no configuration" "$board" "" queldran
check "configuration error" "$board; cfg MODE=UPDATE LOGLEVEL=9" "" queldran
check "a missing pointer file" "$board; rm USERLOG.PTR; cfg MODE=UPDATE" "" queldran
check "a table of another layout" \
  "$board; printf 'x' >>USERLOG.DBF; cfg MODE=UPDATE" "" queldran
check "a log that cannot be opened" \
  "$board; cfg 'ERROR_LOG=NOPE\\ERROR.LOG'" "" queldran

tool=queldran-tool
check "tool: template" "" "" $tool template T.DBF
check "tool: export" "$board" "" $tool export USERLOG.BBS OUT.DBF
check "tool: dump" "$board" "" $tool dump USERLOG.BBS
check "tool: dump --json" "$board" "" $tool dump --json USERLOG.DBF
check "tool: to-csv and from-csv" \
  "$board; '$native/$tool' to-csv USERLOG.DBF T.CSV >/dev/null" "" \
  $tool from-csv T.CSV BACK.DBF
check "tool: to-csv" "$board" "" $tool to-csv USERLOG.DBF OUT.CSV
check "tool: repair" "$board" "" $tool repair USERLOG.DBF FIXED.DBF
check "tool: preview" "$board; cfg MODE=UPDATE MODE=APPEND LOGLEVEL=5" "" $tool preview
check "tool: preview --diff" "$board; cfg MODE=UPDATE MODE=APPEND LOGLEVEL=5" "" \
  $tool preview --diff
check "tool: restore after a run" \
  "$board; cfg MODE=UPDATE MODE=APPEND; '$native/queldran' </dev/null >/dev/null 2>&1" "" \
  $tool restore
check "tool: no file over an existing one" "$board" "" $tool template USERLOG.DBF

echo "windows-e2e: $((cases - failures)) of $cases runs the same under Wine"
[[ $failures == 0 ]]
