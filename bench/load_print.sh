#!/usr/bin/env bash
# Timed script: loading ROWS rows (default 100000) by INSERT VALUES statements of 1,000
# rows each into a permanent library, then printing them all, by qensql and by the
# sqlite3 shell on the same machine (a file database; list output to /dev/null). qensql
# commits every statement; SQLite is timed both ways: each statement its own transaction
# (as qensql does) and all of them in one. Prints elapsed and CPU (user + system) seconds
# and the ratios to SQLite. Not run by the tests.
#   bench/load_print.sh BUILD_DIR [ROWS]
set -euo pipefail
build=${1:-build}
rows=${2:-100000}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same rows for both engines: an id, a fraction, a group number and a short text.
python3 - "$rows" "$work" <<'EOF'
import random, sys
rows, work = int(sys.argv[1]), sys.argv[2]
rnd = random.Random(7)
with open(f"{work}/load.sql", "w") as q, open(f"{work}/load.sqlite", "w") as s:
    q.write("create table b.t (id num, v num, g num, name char(12));\n")
    s.write("create table t (id real, v real, g real, name text);\n")
    for start in range(1, rows + 1, 1000):
        vals = []
        for i in range(start, min(start + 1000, rows + 1)):
            vals.append(f"({i}, {rnd.random()!r}, {rnd.randrange(1000)}, 'n{rnd.randrange(10**6)}')")
        q.write("insert into b.t values " + " values ".join(vals) + ";\n")
        s.write("insert into t values " + ", ".join(vals) + ";\n")
EOF
{ echo "begin;"; cat "$work/load.sqlite"; echo "commit;"; } >"$work/load1.sqlite"
echo "select * from b.t;" >"$work/print.sql"

# timed NAME IN LOG COMMAND...: runs COMMAND with IN as its input, output discarded;
# sets NAME_wall and NAME_cpu in seconds.
timed() {
  local name=$1 in=$2 log=$3 s e
  shift 3
  s=$(date +%s.%N)
  /usr/bin/time -o "$work/time" -f "%U %S" "$@" <"$in" >/dev/null 2>"$log" || true
  e=$(date +%s.%N)
  printf -v "${name}_wall" '%s' "$(echo "$e - $s" | bc -l)"
  printf -v "${name}_cpu" '%s' "$(awk '{print $1 + $2}' "$work/time")"
}
mkdir -p "$work/lib"
timed q_load /dev/null "$work/load.log" "$qensql" --lib B="$work/lib" --noprint "$work/load.sql"
if grep -q ERROR "$work/load.log"; then grep -m3 ERROR "$work/load.log"; exit 1; fi
timed q_print /dev/null "$work/print.log" "$qensql" --lib B="$work/lib" "$work/print.sql"

line() {  # STEP OURS_WALL OURS_CPU THEIRS_WALL THEIRS_CPU WHAT
  printf '%-6s %7d rows: qensql %7.3f s (cpu %6.3f), %-24s %7.3f s (cpu %6.3f): %5.2fx elapsed, %5.2fx cpu\n' \
    "$1" "$rows" "$2" "$3" "$6" "$4" "$5" "$(echo "$2 / $4" | bc -l)" "$(echo "$3 / ($5 + 0.0005)" | bc -l)"
}
if command -v sqlite3 >/dev/null; then
  timed s_load "$work/load.sqlite" /dev/null sqlite3 "$work/t.db"
  rm -f "$work/t1.db"
  timed s_load1 "$work/load1.sqlite" /dev/null sqlite3 "$work/t1.db"
  timed s_print /dev/null /dev/null sqlite3 "$work/t.db" "select * from t;"
  line load "$q_load_wall" "$q_load_cpu" "$s_load_wall" "$s_load_cpu" "SQLite, commit each"
  line load "$q_load_wall" "$q_load_cpu" "$s_load1_wall" "$s_load1_cpu" "SQLite, one transaction"
  line print "$q_print_wall" "$q_print_cpu" "$s_print_wall" "$s_print_cpu" "sqlite3 shell"
else
  printf 'load %d rows: qensql %.3f s; print: %.3f s (sqlite3 not installed)\n' "$rows" "$q_load_wall" "$q_print_wall"
fi
