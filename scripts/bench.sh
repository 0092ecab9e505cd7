#!/usr/bin/env bash
# The benchmark.  Builds three boards of 12501 users and a table of 25000
# records (half update a user, half add one; the run ends at 25000 users),
# in update-and-append mode, in batch:
#   big       realistic first-and-last names, a table with few warnings
#             (some 350);
#   warnings  the same names, a table that makes warnings as a board's own
#             tables do (over-range priv and logons, strange A flags: some
#             5,200);
#   onehash   names crafted to share one bucket of the name index's own
#             hash (FNV-1a folded to 16 bits), as a board's registrations
#             could be.
# Then times, in ROUNDS hyperfine runs with the order of the commands
# rotated from one round to the next and a fresh copy of the board before
# every run: queldran on the big and the warnings board at LOGLEVEL 1 and 5,
# queldran on the one-hash board at LOGLEVEL 5, pgdbf converting each table
# to SQL on /dev/null (where installed), and the floor (cat the table, cp
# the user file twice).  Each figure is the median over the rounds of each
# round's median, each ratio the median of the rounds' ratios, with the
# lowest and highest round beside it, and the machine's load (the 1-minute
# average from /proc/loadavg, lowest and highest at the rounds' starts and
# ends): on a shared machine a figure means little without it.
#
# Then the peak memory of queldran, how its time grows with the table
# (1000 to 25000 records), and every queldran-tool subcommand's time and
# peak memory at 12501 and 25000 users, and at 65000 users, which every
# subcommand refuses: there it shows what the refusal costs.
#
# A benchmark, not a test: nothing here fails on a time.
#
#   bash scripts/bench.sh [RUNS [ROUNDS]]
#       RUNS timed runs per command in each round (default 10), ROUNDS
#       rounds (default 3); `bash scripts/bench.sh 3` is a quick check.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
rounds=${2:-3}
root=$PWD
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" \
  --target queldran queldran-make-board queldran-tool >/dev/null
queldran=$root/build/queldran
tool=$root/build/queldran-tool
bench=$root/build/bench
rm -rf "$bench" && mkdir -p "$bench"

load() { cut -d' ' -f1 /proc/loadavg; }

# board KIND NAME USERS RECORDS LOGLEVEL [MODES]: a board to copy before
# each run (MODES: the CFG's mode lines, update and append unless given).
board() {
  local dir=$bench/$2 modes=${6:-'MODE=UPDATE\r\nMODE=APPEND\r\n'}
  mkdir -p "$dir"
  build/queldran-make-board "$1" "$dir" "$3" "$4"
  printf "${modes}LOGLEVEL=%s\r\n" "$5" >"$dir/QUELDRAN.CFG"
}
board realistic big1 12501 25000 1
board realistic big5 12501 25000 5
board warnings warn1 12501 25000 1
board warnings warn5 12501 25000 5
board onehash hash5 12501 25000 5

run=$bench/run
fresh() { echo "rm -rf $run && cp -r $bench/$1 $run"; }
in_run() { echo "cd $run && $1"; }

# One run of each, checked: exit code 0 and every record written.
warnings=()
for b in big1 big5 warn1 warn5 hash5; do
  eval "$(fresh "$b")"
  (cd "$run" && "$queldran" </dev/null 2>/dev/null) ||
    { echo "queldran failed on $b" >&2; exit 1; }
  grep -q 'Totals: 12499 records APPENDED, 12500 records UPDATED.' "$run/ERROR.LOG" ||
    { echo "unexpected totals on $b" >&2; exit 1; }
  warnings[${#warnings[@]}]=$(grep -c '^Warning: ' "$run/ERROR.LOG" || true)
done
cmp -s "$run/USERLOG.BBS" "$bench/hash5/USERLOG.BBS" &&
  { echo "the run changed nothing" >&2; exit 1; }

quel="$queldran </dev/null 2>/dev/null"
names=("queldran, LOGLEVEL 1" "queldran, LOGLEVEL 5"
       "queldran, warnings board, LOGLEVEL 1"
       "queldran, warnings board, LOGLEVEL 5"
       "queldran, one-hash names, LOGLEVEL 5")
boards=(big1 big5 warn1 warn5 hash5)
commands=("$(in_run "$quel")" "$(in_run "$quel")" "$(in_run "$quel")"
          "$(in_run "$quel")" "$(in_run "$quel")")
# The command each one's ratio is taken to (an index, or - for none).
peers=(- - - - -)
pg=-
if command -v pgdbf >/dev/null; then
  names+=("pgdbf, the big board's table to SQL" "pgdbf, the warnings table to SQL")
  boards+=(big5 warn5)
  commands+=("$(in_run "pgdbf USERLOG.DBF >/dev/null")"
             "$(in_run "pgdbf USERLOG.DBF >/dev/null")")
  pg=${#peers[@]}
  peers=("$pg" "$pg" $((pg + 1)) $((pg + 1)) "$pg" - -)
fi
names+=("floor: cat the table, cp the user file twice")
boards+=(big5)
commands+=("$(in_run "cat USERLOG.DBF >/dev/null && cp USERLOG.BBS A.BBS && cp USERLOG.BBS B.BBS")")
peers+=("$pg")

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(uname -sr)"
echo "boards: 12501 users, a table of 25000 records (12500 updates, 12499 appends)"
echo "warnings logged at LOGLEVEL 5: big board ${warnings[1]}, warnings board ${warnings[3]}"
echo "$rounds rounds of $runs runs per command, the order rotated each round"
echo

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

# rounds TAG WARMUP: times the commands in names/boards/commands in
# `rounds` rounds, the order rotated by one each round; writes
# $bench/TAG.tsv, one line per round and command: round, command index,
# median ms, the load at the round's start and at its end.
timed_rounds() {
  local tag=$1 warmup=$2 r k i n=${#commands[@]} before after args
  : >"$bench/$tag.tsv"
  for ((r = 0; r < rounds; r++)); do
    before=$(load)
    local order=() medians=()
    for ((k = 0; k < n; k++)); do order+=($(((k + r) % n))); done
    if command -v hyperfine >/dev/null; then
      args=(--warmup "$warmup" --runs "$runs" --export-json "$bench/$tag-$r.json" --style basic)
      for i in "${order[@]}"; do
        args+=(--prepare "$(fresh "${boards[i]}")" -n "${names[i]}" "${commands[i]}")
      done
      hyperfine "${args[@]}" >"$bench/$tag-$r.txt" 2>&1
      for ((k = 0; k < n; k++)); do
        medians[order[k]]=$(python3 -c 'import json,sys; print("%.3f" % (json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"] * 1000))' "$bench/$tag-$r.json" "$k")
      done
    else
      for i in "${order[@]}"; do
        medians[i]=$(loop_median_ms "$(fresh "${boards[i]}")" "${commands[i]}")
      done
    fi
    after=$(load)
    for ((i = 0; i < n; i++)); do
      printf '%s\t%s\t%s\t%s\t%s\n' "$r" "$i" "${medians[i]}" "$before" "$after" >>"$bench/$tag.tsv"
    done
  done
}

# summary TAG: per command its median over the rounds and the range, its
# ratio to its peer (median of the rounds' ratios, range), and the load.
summary() {
  python3 - "$bench/$1.tsv" "${peers[*]}" "${names[@]}" <<'EOF'
import statistics, sys
rows = [l.split("\t") for l in open(sys.argv[1]).read().split("\n") if l]
peers = sys.argv[2].split()
names = sys.argv[3:]
ms, loads = {}, []
for r, i, m, b, a in rows:
    ms.setdefault(int(i), {})[int(r)] = float(m)
    loads += [float(b), float(a)]
def fig(v):
    return "%.2f" % statistics.median(v), "%.2f-%.2f" % (min(v), max(v))
print("%-46s %10s %16s %8s %12s %9s" % ("", "median ms", "rounds' range", "x peer",
                                      "range", "load"))
for i, name in enumerate(names):
    v = [ms[i][r] for r in sorted(ms[i])]
    med = "%.1f" % statistics.median(v)
    rng = "%.1f-%.1f" % (min(v), max(v))
    ratio, rrange = "-", "-"
    if peers[i] != "-":
        p = int(peers[i])
        rs = [ms[i][r] / ms[p][r] for r in sorted(ms[i])]
        ratio, rrange = fig(rs)
    print("%-46s %10s %16s %8s %12s %9s" % (name, med, rng, ratio, rrange,
                                          "%.1f-%.1f" % (min(loads), max(loads))))
EOF
}

timed_rounds main 2
summary main
if [ "$pg" != - ]; then
  echo "x peer: pgdbf on the same table; the floor and the one-hash board: pgdbf on the big board's table"
fi
python3 - "$bench/main.tsv" <<'EOF'
import statistics, sys
ms = {}
for l in open(sys.argv[1]):
    r, i, m, b, a = l.split("\t")
    ms.setdefault(int(r), {})[int(i)] = float(m)
rs = [ms[r][4] / ms[r][1] for r in ms]
print("one-hash names / realistic names, LOGLEVEL 5: %.2f (rounds %.2f-%.2f)"
      % (statistics.median(rs), min(rs), max(rs)))
rs = [ms[r][3] / ms[r][1] for r in ms]
print("warnings board / big board, LOGLEVEL 5: %.2f (rounds %.2f-%.2f)"
      % (statistics.median(rs), min(rs), max(rs)))
EOF

# measure LABEL EXPECT PREPARE COMMAND: runs COMMAND (a shell line) a few
# times, PREPARE (a shell line, untimed) before each, and prints the median
# wall time, the peak memory (the largest resident set of any run) and the
# exit code, with the load.  The peak comes from /usr/bin/time where
# installed, else from the kernel's account of the process python waits
# for; a process started from python counts python's own resident set at
# the fork (some 10 MB), which is why /usr/bin/time, a small program, is
# taken first, and why the first line measured is a command that does
# nothing: the floor under every other figure.  An exit other than 0 shows the first line written on standard
# error, as a failure if EXPECT is ok, as a refusal if it is any.
tool_runs=$((runs < 5 ? runs : 5))
measure() {
  python3 - "$tool_runs" "$@" <<'EOF'
import os, statistics, subprocess, sys, time
runs, label, expect, prepare, command = int(sys.argv[1]), *sys.argv[2:6]
times, peak, code, first = [], 0, 0, ""
rss = os.path.join(os.environ["BENCH"], "rss")
load0 = open("/proc/loadavg").read().split()[0]
for _ in range(runs):
    subprocess.run(prepare, shell=True, check=True)
    with open(os.devnull, "w") as null, open(os.path.join(os.environ["BENCH"], "stderr"), "w") as err:
        t0 = time.perf_counter()
        argv = ["/bin/sh", "-c", command]
        if os.access("/usr/bin/time", os.X_OK):
            argv = ["/usr/bin/time", "-f", "%M", "-o", rss] + argv
        p = subprocess.Popen(argv, stdout=null, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        times.append(time.perf_counter() - t0)
    code = os.waitstatus_to_exitcode(status)
    if argv[0] == "/usr/bin/time":
        # A failing command's status line comes first; the figure is last.
        peak = max(peak, int(open(rss).read().split()[-1]))
    else:
        peak = max(peak, usage.ru_maxrss)
    first = (open(os.path.join(os.environ["BENCH"], "stderr")).readline().strip())
load1 = open("/proc/loadavg").read().split()[0]
note = ""
if code != 0:
    note = "  " + ("FAILED: " if expect == "ok" else "refused: ")
    note += first.replace(os.environ["BENCH"] + "/", "")[:90]
print("%-34s %10.1f %9.1f %5d %11s%s" % (label, statistics.median(times) * 1000,
      peak / 1024, code, load0 + "-" + load1, note))
EOF
}
export BENCH=$bench

echo
echo "queldran's peak memory, LOGLEVEL 5 (the largest of $tool_runs runs):"
printf '%-34s %10s %9s %5s %11s\n' "" "median ms" "peak MB" exit load
measure "nothing (true): the floor" ok true true
measure "queldran, big board" ok "$(fresh big5)" "$(in_run "$queldran </dev/null")"
measure "queldran, warnings board" ok "$(fresh warn5)" "$(in_run "$queldran </dev/null")"

# Growth with the table: users = records / 2 + 1, as above.  Linear time
# shows as the same cost per record from each size to the next.
echo
echo "growth with the table, LOGLEVEL 5:"
sizes=(1000 5000 12500 25000)
names=() boards=() commands=() peers=()
for n in "${sizes[@]}"; do
  for kind in realistic onehash; do
    board "$kind" "g-$kind-$n" $((n / 2 + 1)) "$n" 5
    names+=("$kind $n")
    boards+=("g-$kind-$n")
    commands+=("$(in_run "$quel")")
    peers+=(-)
  done
done
timed_rounds growth 1
python3 - "$bench/growth.tsv" "${sizes[@]}" <<'EOF'
import statistics, sys
ms, loads = {}, []
for l in open(sys.argv[1]):
    r, i, m, b, a = l.split("\t")
    ms.setdefault(int(i), []).append(float(m))
    loads += [float(b), float(a)]
sizes = [int(s) for s in sys.argv[2:]]
med = {i: statistics.median(v) for i, v in ms.items()}
print("%8s %12s %12s %24s %24s" % ("records", "realistic ms", "one-hash ms",
      "realistic us/record *", "one-hash us/record *"))
for j, n in enumerate(sizes):
    r, h = med[2 * j], med[2 * j + 1]
    if j == 0:
        print("%8d %12.1f %12.1f %24s %24s" % (n, r, h, "-", "-"))
    else:
        pn, pr, ph = sizes[j - 1], med[2 * j - 2], med[2 * j - 1]
        print("%8d %12.1f %12.1f %24.2f %24.2f" % (n, r, h, (r - pr) * 1000 / (n - pn),
              (h - ph) * 1000 / (n - pn)))
print("* from the size above to this one; load %.1f-%.1f" % (min(loads), max(loads)))
EOF
rm -rf "$bench"/g-*

# The tool at 12501 users (the big board, its run's table), 25000 users (a
# board whose table updates half of them: more would pass the limit), and
# 65000 users and table records.  Each size's tables are the export of its
# user file and that table as CSV; the restore board is the board after a
# run, with that run's backups.
board realistic t25000 25000 25000 5 'MODE=UPDATE\r\n'
board realistic t65000 65000 65000 5
cp -r "$bench/big5" "$bench/t12501"
out=$bench/out
mkdir -p "$out"
for n in 12501 25000; do
  d=$bench/t$n
  "$tool" export "$d/USERLOG.BBS" "$d/EXPORT.DBF" >/dev/null 2>&1
  "$tool" to-csv "$d/EXPORT.DBF" "$d/EXPORT.CSV" >/dev/null
  cp -a "$d" "$bench/r$n"
  (cd "$bench/r$n" && "$queldran" </dev/null >/dev/null 2>&1)
done
# At 65000 the tool writes no table to start from: the user file stands in
# for its export, the board's own table for the exported one, the 25000
# users' CSV with its rows repeated for a CSV of 65000 rows, and for a
# run's backups (queldran refuses the board before it makes any) the host
# files, the user file one user short, so that restore has one to put back.
d=$bench/t65000
cp "$d/USERLOG.DBF" "$d/EXPORT.DBF"
awk -F, 'NR <= 2 { print; next } { rows[NR] = $0 }
  END { n = 1; while (n < 65000) for (k = 3; k in rows && n < 65000; k++) {
    line = rows[k]; sub(/^[0-9]+/, n, line); print line; n++ } }' \
  "$bench/t25000/EXPORT.CSV" >"$d/EXPORT.CSV"
cp -a "$d" "$bench/r65000"
(cd "$bench/r65000" && "$queldran" </dev/null >/dev/null 2>&1) || true
head -c $((64999 * 512)) "$bench/r65000/USERLOG.BBS" >"$bench/r65000/ULOGBBS.BAK"
cp "$bench/r65000/USERLOG.PTR" "$bench/r65000/ULOGPTR.BAK"

echo
echo "queldran-tool, each subcommand ($tool_runs runs; peak MB: the largest of them):"
for n in 12501 25000 65000; do
  d=$bench/t$n expect=ok
  [ "$n" = 65000 ] && expect=any
  echo
  echo "$n users:"
  [ "$n" = 65000 ] &&
    echo "(a table command reads the board's own table; exit 0 where the subcommand takes the file)"
  printf '%-34s %10s %9s %5s %11s\n' "" "median ms" "peak MB" exit load
  none=true
  measure "nothing (true): the floor" ok true true
  measure "dump USERLOG.BBS" "$expect" "$none" "$tool dump $d/USERLOG.BBS"
  measure "dump of the exported table" "$expect" "$none" "$tool dump $d/EXPORT.DBF"
  measure "export" "$expect" "rm -f $out/X.DBF" "$tool export $d/USERLOG.BBS $out/X.DBF"
  measure "export --raw" "$expect" "rm -f $out/X.DBF" "$tool export --raw $d/USERLOG.BBS $out/X.DBF"
  measure "to-csv" "$expect" "rm -f $out/X.CSV" "$tool to-csv $d/EXPORT.DBF $out/X.CSV"
  measure "from-csv" "$expect" "rm -f $out/Y.DBF" "$tool from-csv $d/EXPORT.CSV $out/Y.DBF"
  measure "repair" "$expect" "rm -f $out/Z.DBF" "$tool repair $d/EXPORT.DBF $out/Z.DBF"
  measure "preview" "$expect" "$none" "cd $d && $tool preview"
  measure "preview --diff" "$expect" "$none" "cd $d && $tool preview --diff"
  # Copied with the files' times: restore compares them with the run's.
  measure "restore" "$expect" "rm -rf $run && cp -a $bench/r$n $run" \
    "cd $run && $tool restore"
done
# The boards take some 600 MB; the reports stay.
rm -rf "$run" "$out" "$bench"/big1 "$bench"/big5 "$bench"/warn1 "$bench"/warn5 \
  "$bench"/hash5 "$bench"/t[0-9]* "$bench"/r[0-9]* "$bench/stderr" "$bench/rss"
if command -v hyperfine >/dev/null; then
  echo
  echo "hyperfine's own reports: $bench/main-*.txt, $bench/growth-*.txt"
fi
