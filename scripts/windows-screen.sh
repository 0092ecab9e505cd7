#!/usr/bin/env bash
# The screen of the Windows queldran under Wine's console, in a tmux pane,
# beside the native queldran's in another: the same board, the same keys,
# and the panes must show the same characters in the same colours, the
# runs end with the same exit code, and the terminal's modes are as they
# were before.
#
#   bash scripts/windows-screen.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
#
# Needs tmux; skips with a message without it.
set -euo pipefail
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
wine=$(command -v wine || command -v wine64)
if ! command -v tmux >/dev/null; then
  echo "windows-screen: tmux is not installed; the screen test is skipped"
  exit 0
fi
work=$(mktemp -d)
sockets=()
cleanup() {
  for s in "${sockets[@]}"; do tmux -S "$s" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
scenarios=0

# launch DIR COMMAND: runs COMMAND in a fresh 80 x 25 pane in DIR, between
# two records of the terminal's modes; DIR/ended appears when it is done.
launch() {
  local d=$1 command=$2
  cat >"$d/run.sh" <<RUN
stty -a > stty.before
$command
echo \$? > exit.txt
stty -a > stty.after
: > ended
exec sleep 600
RUN
  sockets+=("$d/tmux.sock")
  tmux -u -S "$d/tmux.sock" -f /dev/null new-session -d -x 80 -y 25 \
    -c "$d" "bash ./run.sh"
}

pane() { tmux -u -S "$1/tmux.sock" -f /dev/null capture-pane -p -e; }
# What both panes are compared as: the clock's time made equal, and the
# black background as the terminal's default one, which is how Wine's
# console draws background 0 on a terminal.
normal_pane() {
  pane "$1" | sed -E 's/\x1b\[(40|49)m//g; s/[ 0-9]?[0-9]:[0-9]{2}:[0-9]{2} [ap]\.m\./<time>/g'
}
keys() { local d=$1; shift; tmux -u -S "$d/tmux.sock" -f /dev/null send-keys "$@"; }

# Waits up to 30 s until the pane of DIR shows TEXT.
wait_for() {
  local d=$1 text=$2 i
  for ((i = 0; i < 300; i++)); do
    pane "$d" | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  echo "    the pane in $d never showed: $text"
  pane "$d" | sed 's/^/    | /'
  return 1
}

wait_ended() {
  local d=$1 i
  for ((i = 0; i < 300; i++)); do
    [[ -e $d/ended ]] && return 0
    sleep 0.1
  done
  echo "    the program in $d did not end"
  return 1
}

# scenario NAME CONFIG STEPS: STEPS is a function run with the board
# directory, once for each program.
scenario() {
  local name=$1 config=$2 steps=$3 ok=1 d
  scenarios=$((scenarios + 1))
  for side in native windows; do
    d="$work/$name-$side"
    mkdir -p "$d"
    "$native/queldran-make-board" sample "$d" >/dev/null
    printf '%b' "$config" >"$d/QUELDRAN.CFG"
  done
  launch "$work/$name-native" "LANG=C.UTF-8 '$native/queldran'"
  launch "$work/$name-windows" "WINEDEBUG=-all '$wine' '$windows/queldran.exe'"
  for side in native windows; do
    "$steps" "$work/$name-$side" || ok=0
    wait_ended "$work/$name-$side" || ok=0
  done
  local n="$work/$name-native" w="$work/$name-windows"
  if [[ $ok == 1 ]] && ! pane "$n" | grep -qF "QUELDRAN, Version 1.10, 20/03/95"; then
    echo "    the native pane shows no screen"
    ok=0
  fi
  if [[ $ok == 1 ]]; then
    if ! diff <(normal_pane "$n") <(normal_pane "$w") >"$work/$name.diff"; then
      echo "    the screens differ (native <, Windows >):"
      sed 's/^/    /' "$work/$name.diff" | cat -v | head -20
      ok=0
    fi
    if [[ $(cat "$n/exit.txt") != $(cat "$w/exit.txt") ]]; then
      echo "    exit code $(cat "$n/exit.txt") natively, $(cat "$w/exit.txt") under Wine"
      ok=0
    fi
    if ! cmp -s "$w/stty.before" "$w/stty.after"; then
      echo "    the terminal's modes changed under Wine"
      ok=0
    fi
  fi
  if [[ $ok == 1 ]]; then
    echo "ok   screen: $name (exit $(cat "$n/exit.txt"))"
  else
    echo "FAIL screen: $name"
    failures=$((failures + 1))
  fi
}

just_wait() { :; }

# Each pause is answered only once it is on the screen; cursor and
# function keys and letters are ignored there, Enter goes on, and Ctrl-C
# ends the run.  (Wine's console on a terminal keeps a lone Esc to itself,
# waiting for the rest of an escape sequence that never comes; Esc is
# shown by the native screen tests and by the key tests of the Windows
# backend.)
debug_keys() {
  local d=$1
  wait_for "$d" "mode.  <press a key>..." || return 1
  keys "$d" F1 Up x
  sleep 0.3
  keys "$d" Enter
  wait_for "$d" "so can't update  <press a key>..." || return 1
  keys "$d" PageDown F10 5
  sleep 0.3
  keys "$d" Enter
  wait_for "$d" "eld logons  <press a key>..." || return 1
  keys "$d" C-c
}

ctrl_c() {
  local d=$1
  wait_for "$d" "mode.  <press a key>..." || return 1
  keys "$d" C-c
}

scenario "update" 'MODE=UPDATE\r\nLOGLEVEL=5\r\n' just_wait
scenario "overwrite" 'MODE=OVERWRITE\r\n' just_wait
scenario "debug-keys" 'MODE=UPDATE\r\nDEBUG=TRUE\r\n' debug_keys
scenario "ctrl-c" 'MODE=APPEND\r\nDEBUG=TRUE\r\n' ctrl_c
scenario "fatal" 'MODE=UPDATE\r\nDBF_USERLOG=NONE.DBF\r\n' just_wait

echo "windows-screen: $((scenarios - failures)) of $scenarios screens the same under Wine"
[[ $failures == 0 ]]
