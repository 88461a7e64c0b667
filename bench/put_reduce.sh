#!/usr/bin/env bash
# Timed script, not run by the tests: `where put(dt, date9.) = '05MAR2005'` on a table
# with an index on dt, with the PUT reduction off (SYS_SQLREDUCEPUT=NONE: every row is
# formatted and compared as text) and on (ALL: the WHERE becomes dt = '05MAR2005'd).
#   bench/put_reduce.sh BUILD_DIR [ROWS]
# ROWS (a power of ten, at least 10; default 10000000) rows of (id, dt) with dt spread
# over about 27 years are loaded into a permanent library and indexed on dt; each line
# gives the seconds of one run.
set -euo pipefail
build=${1:-build}
rows=${2:-10000000}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lib"
[[ $rows =~ ^10+$ ]] || { echo "put_reduce.sh: ROWS must be a power of ten (10, 100, ...)" >&2; exit 2; }
# One copy of the ten-row table d per decimal digit of the ids 0 .. ROWS-1.
digits=$(( ${#rows} - 2 ))
{
  echo "create table d (i num);"
  echo "insert into d values (0) values (1) values (2) values (3) values (4) values (5) values (6) values (7) values (8) values (9);"
  from="d d0"; expr="d0.i"
  for k in $(seq 1 "$digits"); do from="$from, d d$k"; expr="$expr + d$k.i * 1e$k"; done
  echo "create table lib.t as select $expr as id, mod($expr, 10000) + 12000 as dt format=date9. from $from;"
  echo "create index dt on lib.t(dt);"
} >"$work/load.sql"
"$qensql" --lib lib="$work/lib" "$work/load.sql" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
echo "select count(*) from lib.t where put(dt, date9.) = '05MAR2005';" >"$work/q.sql"
for mode in NONE ALL; do
  t0=$(date +%s.%N)
  "$qensql" --lib lib="$work/lib" --set SYS_SQLREDUCEPUT=$mode --set SYS_SQLREDUCEPUTOBS=0 "$work/q.sql" >"$work/out" 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
  t1=$(date +%s.%N)
  printf '%-5s %8.2f s  rows: %s\n' "$mode" "$(echo "$t1 - $t0" | bc -l)" "$(grep -Eo '[0-9]+' "$work/out" | tail -n 1)"
done
