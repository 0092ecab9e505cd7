#!/usr/bin/env bash
# The benchmark.  Builds two boards of 12501 users and a table of 25000
# records (half update a user, half add one; the run ends at 25000 users),
# in update-and-append mode, in batch:
#   big      realistic first-and-last names;
#   onehash  names that all share one hash that weighs each byte by its
#            position (such names are easy to make).
# Then times, in one side-by-side hyperfine run with a fresh copy of the
# board before every run: queldran on the big board at LOGLEVEL 1 and 5,
# queldran on the one-hash board at LOGLEVEL 5, pgdbf converting the same
# table to SQL (where installed), and the floor (cat the table, cp the user
# file twice).  Prints the medians and the ratios, the peak memory, and how
# the time grows with the table (1000 to 25000 records).
#
# A benchmark, not a test: nothing here fails on a time.
#
#   bash scripts/bench.sh [RUNS]     RUNS timed runs per command (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
root=$PWD
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" \
  --target queldran queldran-make-board >/dev/null
queldran=$root/build/queldran
bench=$root/build/bench
rm -rf "$bench" && mkdir -p "$bench"

# board KIND NAME USERS RECORDS LOGLEVEL: a board to copy before each run.
board() {
  local dir=$bench/$2
  mkdir -p "$dir"
  build/queldran-make-board "$1" "$dir" "$3" "$4"
  printf 'MODE=UPDATE\r\nMODE=APPEND\r\nLOGLEVEL=%s\r\n' "$5" >"$dir/QUELDRAN.CFG"
}
board realistic big1 12501 25000 1
board realistic big5 12501 25000 5
board onehash hash5 12501 25000 5

run=$bench/run
fresh() { echo "rm -rf $run && cp -r $bench/$1 $run"; }
in_run() { echo "cd $run && $1"; }

# One run of each, checked: exit code 0 and every record written.
for b in big1 big5 hash5; do
  eval "$(fresh "$b")"
  (cd "$run" && "$queldran" </dev/null 2>/dev/null) ||
    { echo "queldran failed on $b" >&2; exit 1; }
  grep -q 'Totals: 12499 records APPENDED, 12500 records UPDATED.' "$run/ERROR.LOG" ||
    { echo "unexpected totals on $b" >&2; exit 1; }
done
cmp -s "$run/USERLOG.BBS" "$bench/big5/USERLOG.BBS" &&
  { echo "the run changed nothing" >&2; exit 1; }

names=("queldran, LOGLEVEL 1" "queldran, LOGLEVEL 5"
       "queldran, one-hash names, LOGLEVEL 5")
prepare=(--prepare "$(fresh big1)" --prepare "$(fresh big5)"
         --prepare "$(fresh hash5)")
commands=("$(in_run "$queldran </dev/null 2>/dev/null")"
          "$(in_run "$queldran </dev/null 2>/dev/null")"
          "$(in_run "$queldran </dev/null 2>/dev/null")")
if command -v pgdbf >/dev/null; then
  names+=("pgdbf, the same table to SQL")
  prepare+=(--prepare "$(fresh big5)")
  commands+=("$(in_run "pgdbf USERLOG.DBF >USERLOG.SQL")")
fi
names+=("floor: cat the table, cp the user file twice")
prepare+=(--prepare "$(fresh big5)")
commands+=("$(in_run "cat USERLOG.DBF >/dev/null && cp USERLOG.BBS A.BBS && cp USERLOG.BBS B.BBS")")

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(uname -sr)"
echo "board: 12501 users, a table of 25000 records (12500 updates, 12499 appends)"
echo

# median FILE.json INDEX: the median of command INDEX in milliseconds.
median_ms() {
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]; print("%.1f" % (r["median"]*1000))' "$1" "$2"
}

# Times each command with a fresh board, without hyperfine: the median of
# RUNS wall-clock runs.
loop_median_ms() {
  local prep=$1 cmd=$2 i t0 t1 times=()
  for ((i = 0; i < runs; i++)); do
    eval "$prep"
    t0=$(date +%s%N)
    (eval "$cmd")
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk '{a[NR]=$1} END {m = NR % 2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2; printf "%.1f\n", m/1000}'
}

medians=()
if command -v hyperfine >/dev/null; then
  args=(--warmup 3 --runs "$runs" --export-json "$bench/times.json" --style basic)
  for i in "${!commands[@]}"; do
    args+=("${prepare[2 * i]}" "${prepare[2 * i + 1]}" -n "${names[i]}" "${commands[i]}")
  done
  hyperfine "${args[@]}" >"$bench/hyperfine.txt" 2>&1
  for i in "${!commands[@]}"; do medians+=("$(median_ms "$bench/times.json" "$i")"); done
else
  echo "(hyperfine is not installed: plain timing loop, $runs runs each)"
  for i in "${!commands[@]}"; do
    medians+=("$(loop_median_ms "${prepare[2 * i + 1]}" "${commands[i]}")")
  done
fi

pg=""
if command -v pgdbf >/dev/null; then pg=${medians[3]}; fi
printf '%-46s %10s %12s\n' "" "median ms" "x pgdbf"
for i in "${!commands[@]}"; do
  ratio="-"
  [ -n "$pg" ] && ratio=$(awk -v a="${medians[i]}" -v b="$pg" 'BEGIN {printf "%.2f", a / b}')
  printf '%-46s %10s %12s\n' "${names[i]}" "${medians[i]}" "$ratio"
done
awk -v a="${medians[2]}" -v b="${medians[1]}" \
  'BEGIN {printf "one-hash names / realistic names, LOGLEVEL 5: %.2f\n", a / b}'

if [ -x /usr/bin/time ]; then
  eval "$(fresh big5)"
  peak=$(cd "$run" && /usr/bin/time -f %M "$queldran" </dev/null 2>&1 >/dev/null | tail -1)
  echo "peak memory, LOGLEVEL 5: $((peak / 1024)).$(((peak % 1024) * 10 / 1024)) MB"
fi

# Growth with the table: users = records / 2 + 1, as above.  Linear time
# shows as the same cost per record from each size to the next.
echo
echo "growth with the table, LOGLEVEL 5:"
sizes=(1000 5000 12500 25000)
gnames=() gprepare=() gcommands=()
for n in "${sizes[@]}"; do
  for kind in realistic onehash; do
    board "$kind" "g-$kind-$n" $((n / 2 + 1)) "$n" 5
    gnames+=("$kind $n")
    gprepare+=(--prepare "$(fresh "g-$kind-$n")")
    gcommands+=("$(in_run "$queldran </dev/null 2>/dev/null")")
  done
done
gmedians=()
if command -v hyperfine >/dev/null; then
  args=(--warmup 2 --runs 15 --export-json "$bench/growth.json" --style basic)
  for i in "${!gcommands[@]}"; do
    args+=("${gprepare[2 * i]}" "${gprepare[2 * i + 1]}" -n "${gnames[i]}" "${gcommands[i]}")
  done
  hyperfine "${args[@]}" >"$bench/growth.txt" 2>&1
  for i in "${!gcommands[@]}"; do gmedians+=("$(median_ms "$bench/growth.json" "$i")"); done
else
  save=$runs
  runs=9
  for i in "${!gcommands[@]}"; do
    gmedians+=("$(loop_median_ms "${gprepare[2 * i + 1]}" "${gcommands[i]}")")
  done
  runs=$save
fi
printf '%8s %12s %12s %24s %24s\n' records "realistic ms" "one-hash ms" \
  "realistic us/record *" "one-hash us/record *"
for j in "${!sizes[@]}"; do
  n=${sizes[j]} r=${gmedians[2 * j]} h=${gmedians[2 * j + 1]}
  if [ "$j" -eq 0 ]; then
    printf '%8s %12s %12s %24s %24s\n' "$n" "$r" "$h" "-" "-"
  else
    pn=${sizes[j - 1]} pr=${gmedians[2 * j - 2]} ph=${gmedians[2 * j - 1]}
    awk -v n="$n" -v r="$r" -v h="$h" -v pn="$pn" -v pr="$pr" -v ph="$ph" \
      'BEGIN {printf "%8s %12s %12s %24.2f %24.2f\n", n, r, h, (r - pr) * 1000 / (n - pn), (h - ph) * 1000 / (n - pn)}'
  fi
done
echo "* from the size above to this one"
# The boards take some 300 MB; the reports stay.
rm -rf "$run" "$bench"/big1 "$bench"/big5 "$bench"/hash5 "$bench"/g-*
if command -v hyperfine >/dev/null; then
  echo
  echo "hyperfine's own reports: $bench/hyperfine.txt, $bench/growth.txt"
fi
