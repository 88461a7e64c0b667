#!/usr/bin/env bash
# Timed script: ROWS rows (default 1048576) read through a stored view against the same
# query on the table, by qensql: "select sum(x), count(*) from b.v" where b.v is
# "select id, name, x from b.src where x > 0", and the same SELECT written on b.src.
# The queries run five times each, in turn; the best time of each is kept. Prints rows per second for
# both and how much slower the view is; then the same view query with the library assigned
# as views:DIR, so that the view is read through the view engine's row requests. Not run
# by the tests.
#   bench/view_read.sh BUILD_DIR [ROWS]
set -euo pipefail
build=${1:-build}
rows=${2:-1048576}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

doublings=0
n=4
while [ $n -lt "$rows" ]; do n=$((n * 2)); doublings=$((doublings + 1)); done
{
  echo "create table b.src (id num, name char(20), x num);"
  echo "insert into b.src values (1, 'alpha', 1.5) values (2, 'beta', 2.5) values (3, 'gamma', 3.5) values (4, 'delta', 4.5);"
  for _ in $(seq $doublings); do echo "insert into b.src select id, name, x from b.src;"; done
  echo "create view b.v as select id, name, x from b.src where x > 0;"
} >"$work/setup.sql"
echo "select sum(x), count(*) from b.v;" >"$work/view.sql"
echo "select sum(x), count(*) from b.src where x > 0;" >"$work/table.sql"

mkdir -p "$work/lib"
# Exit status 1 only says a statement ended with a note.
libspec="$work/lib"
run() { "$qensql" --lib B="$libspec" "$1" >"$2" 2>&1 || [ $? -eq 1 ] || { cat "$2"; exit 1; }; }
run "$work/setup.sql" "$work/setup.log"
# The two queries take turns, so that a machine busy with other work slows both alike.
view="" table=""
timed() {
  local start end
  start=$(date +%s.%N)
  run "$work/$1.sql" "$work/$1.log"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
lower() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" -eq 1 ]; then echo "$2"; else echo "$1"; fi; }
for _ in 1 2 3 4 5; do
  view=$(lower "$view" "$(timed view)")
  table=$(lower "$table" "$(timed table)")
done
cmp -s <(grep -v '^ *$' "$work/view.log") <(grep -v '^ *$' "$work/table.log") ||
  { echo "view_read.sh: the view and the table gave different answers" >&2; exit 1; }
printf 'SELECT of %d rows: through the view %.0f rows/s, on the table %.0f rows/s, the view %.1f%% slower\n' \
  "$n" "$(echo "$n / $view" | bc -l)" "$(echo "$n / $table" | bc -l)" "$(echo "($view / $table - 1) * 100" | bc -l)"
libspec="views:$work/lib"
engine=""
for _ in 1 2 3 4 5; do engine=$(lower "$engine" "$(timed view)"); done
cmp -s <(grep -v '^ *$' "$work/view.log") <(grep -v '^ *$' "$work/table.log") ||
  { echo "view_read.sh: the view read through the engine gave a different answer" >&2; exit 1; }
printf 'through the view engine %.0f rows/s, %.1f%% slower than the table\n' \
  "$(echo "$n / $engine" | bc -l)" "$(echo "($engine / $table - 1) * 100" | bc -l)"
