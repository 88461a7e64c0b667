#!/usr/bin/env bash
# Timed script: loading ROWS rows (default 100000) by INSERT VALUES statements of 1,000
# rows each into a permanent library, then printing them all, by qensql and by the
# sqlite3 shell on the same machine (a file database, list output to /dev/null). Prints
# seconds and the ratio to SQLite for each step. Not run by the tests.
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
    s.write("create table t (id real, v real, g real, name text);\nbegin;\n")
    for start in range(1, rows + 1, 1000):
        vals = []
        for i in range(start, min(start + 1000, rows + 1)):
            vals.append(f"({i}, {rnd.random()!r}, {rnd.randrange(1000)}, 'n{rnd.randrange(10**6)}')")
        q.write("insert into b.t values " + " values ".join(vals) + ";\n")
        s.write("insert into t values " + ", ".join(vals) + ";\n")
    s.write("commit;\n")
EOF
echo "select * from b.t;" >"$work/print.sql"

mkdir -p "$work/lib"
# secs IN LOG COMMAND...: seconds COMMAND takes with IN as its input, output discarded.
secs() {
  local in=$1 log=$2 s e
  shift 2
  s=$(date +%s.%N)
  "$@" <"$in" >/dev/null 2>"$log" || true
  e=$(date +%s.%N)
  echo "$e - $s" | bc -l
}
q_load=$(secs /dev/null "$work/load.log" "$qensql" --lib B="$work/lib" --noprint "$work/load.sql")
if grep -q ERROR "$work/load.log"; then grep -m3 ERROR "$work/load.log"; exit 1; fi
q_print=$(secs /dev/null "$work/print.log" "$qensql" --lib B="$work/lib" "$work/print.sql")

if command -v sqlite3 >/dev/null; then
  s_load=$(secs "$work/load.sqlite" /dev/null sqlite3 "$work/t.db")
  s_print=$(secs /dev/null /dev/null sqlite3 "$work/t.db" "select * from t;")
  printf 'load %d rows: qensql %.3f s, SQLite %.3f s (%.2fx)\n' "$rows" "$q_load" "$s_load" "$(echo "$q_load / $s_load" | bc -l)"
  printf 'print %d rows: qensql %.3f s, SQLite %.3f s (%.2fx)\n' "$rows" "$q_print" "$s_print" "$(echo "$q_print / $s_print" | bc -l)"
else
  printf 'load %d rows: qensql %.3f s; print: %.3f s (sqlite3 not installed)\n' "$rows" "$q_load" "$q_print"
fi
