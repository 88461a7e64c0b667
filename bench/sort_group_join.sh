#!/usr/bin/env bash
# Timed script: ORDER BY (two keys; one descending), GROUP BY, DISTINCT and a join over ROWS rows (default 262144), by qensql
# and by SQLite on the same machine. Prints rows per second of the input for each query.
# Not run by the tests.   bench/sort_group_join.sh BUILD_DIR [ROWS]
set -euo pipefail
build=${1:-build}
rows=${2:-262144}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Doubling from 4 rows reaches the first power of two at or above ROWS; the keys are
# spread by a multiplier so that the rows are not stored in key order.
doublings=0
n=4
while [ $n -lt "$rows" ]; do n=$((n * 2)); doublings=$((doublings + 1)); done
{
  echo "create table b.src (id num, k num, name char(12));"
  echo "insert into b.src values (1, 1, 'alpha') values (2, 2, 'beta') values (3, 3, 'gamma') values (4, 4, 'delta');"
  m=4
  for _ in $(seq $doublings); do
    echo "insert into b.src select id + $m, mod((id + $m) * 7919, 1000), name from b.src;"
    m=$((m * 2))
  done
  echo "create table b.dim (k num, label char(8));"
  echo "insert into b.dim select distinct k, 'k' from b.src;"
} >"$work/setup.sql"
{
  echo "create table src (id real, k real, name text);"
  echo "insert into src values (1, 1, 'alpha'), (2, 2, 'beta'), (3, 3, 'gamma'), (4, 4, 'delta');"
  m=4
  for _ in $(seq $doublings); do
    echo "insert into src select id + $m, ((id + $m) * 7919) % 1000, name from src;"
    m=$((m * 2))
  done
  echo "create table dim (k real, label text);"
  echo "insert into dim select distinct k, 'k' from src;"
} >"$work/setup.sqlite"
queries=(
  "select id, k from b.src order by k, id;"
  "select k, count(*) as n, sum(id) as s from b.src group by k;"
  "select s.id, d.label from b.src as s, b.dim as d where s.k = d.k and d.k < 2;"
  "select distinct k, name from b.src;"
  "select id from b.src order by id desc;"
)
names=("ORDER BY" "GROUP BY" "join" "DISTINCT" "ORDER BY DESC")

mkdir -p "$work/lib"
run() { "$qensql" --lib B="$work/lib" --noprint "$1" >"$2" 2>&1 || [ $? -eq 1 ] || { cat "$2"; exit 1; }; }
run "$work/setup.sql" "$work/setup.log"

have_sqlite=0
if command -v sqlite3 >/dev/null; then
  have_sqlite=1
  db=$work/bench.db
  sqlite3 "$db" <"$work/setup.sqlite" >/dev/null
fi

for i in "${!queries[@]}"; do
  echo "${queries[$i]}" >"$work/q.sql"
  start=$(date +%s.%N)
  run "$work/q.sql" "$work/q.log"
  end=$(date +%s.%N)
  ours=$(echo "$n / ($end - $start)" | bc -l)
  if [ $have_sqlite -eq 1 ]; then
    q=$(echo "${queries[$i]}" | sed 's/b\.//g')
    start=$(date +%s.%N)
    sqlite3 "$db" "$q" >/dev/null
    end=$(date +%s.%N)
    theirs=$(echo "$n / ($end - $start)" | bc -l)
    printf '%s over %d rows: qensql %.0f rows/s, SQLite %.0f rows/s\n' "${names[$i]}" "$n" "$ours" "$theirs"
  else
    printf '%s over %d rows: qensql %.0f rows/s (sqlite3 not installed)\n' "${names[$i]}" "$n" "$ours"
  fi
done
