#!/usr/bin/env bash
# Timed script: INSERT ... SELECT of ROWS rows (default 1048576) from one table into
# another, by qensql and by SQLite on the same machine. Prints rows per second for each.
# Not run by the tests.   bench/insert_select.sh BUILD_DIR [ROWS]
set -euo pipefail
build=${1:-build}
rows=${2:-1048576}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Doubling from 4 rows reaches the first power of two at or above ROWS.
doublings=0
n=4
while [ $n -lt "$rows" ]; do n=$((n * 2)); doublings=$((doublings + 1)); done

{
  echo "create table src (id num, name char(20), x num, y num);"
  echo "insert into src values (1, 'alpha', 1.5, 2) values (2, 'beta', 2.5, 3) values (3, 'gamma', 3.5, 4) values (4, 'delta', 4.5, 5);"
  for _ in $(seq $doublings); do echo "insert into src select id, name, x, y from src;"; done
} >"$work/setup.sql"
{
  echo "create table dst (id num, name char(20), x num, y num);"
  echo "insert into dst select id, name, x, y from src;"
} >"$work/run.sql"

# The rows are made in a named library by one run; only the second run is timed.
mkdir -p "$work/lib"
sed -i 's/\bsrc\b/b.src/g; s/\bdst\b/b.dst/g' "$work/setup.sql" "$work/run.sql"
# Exit status 1 only says a statement ended with a note.
run() { "$qensql" --lib B="$work/lib" --noprint "$1" >"$2" 2>&1 || [ $? -eq 1 ] || { cat "$2"; exit 1; }; }
run "$work/setup.sql" "$work/setup.log"
start=$(date +%s.%N)
run "$work/run.sql" "$work/run.log"
end=$(date +%s.%N)
ours=$(echo "$n / ($end - $start)" | bc -l)

if command -v sqlite3 >/dev/null; then
  db=$work/bench.db
  sqlite3 "$db" "pragma journal_mode=wal; create table src (id real, name text, x real, y real);
    insert into src values (1,'alpha',1.5,2),(2,'beta',2.5,3),(3,'gamma',3.5,4),(4,'delta',4.5,5);" >/dev/null
  for _ in $(seq $doublings); do sqlite3 "$db" "insert into src select * from src;"; done
  start=$(date +%s.%N)
  sqlite3 "$db" "create table dst (id real, name text, x real, y real); insert into dst select * from src;"
  end=$(date +%s.%N)
  theirs=$(echo "$n / ($end - $start)" | bc -l)
  printf 'INSERT ... SELECT of %d rows: qensql %.0f rows/s, SQLite %.0f rows/s\n' "$n" "$ours" "$theirs"
else
  printf 'INSERT ... SELECT of %d rows: qensql %.0f rows/s (sqlite3 not installed)\n' "$n" "$ours"
fi
