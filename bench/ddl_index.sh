#!/usr/bin/env bash
# Timed script, not run by the tests: index and ALTER TABLE work by qensql beside SQLite
# on the same data.
#   bench/ddl_index.sh BUILD_DIR [ROWS] [LOOKUPS]
# ROWS (default 10000000) rows of (id, x, s) are loaded into a permanent library; then
#   - CREATE INDEX on id,
#   - ALTER TABLE ... ADD of a character and a numeric column (a rebuild of every row),
#   - LOOKUPS (default 1000) point queries `where id = v` with the index, then the same
#     queries on a copy of the table without one (a scan each),
#   - LOOKUPS/10 queries `where id in (ten values)` with the index,
#   - an index join of 1,000 keys against the table through the index on id.
# Each line gives the two engines' times in seconds and their ratio; one core each.
set -euo pipefail
build=${1:-build}
rows=${2:-10000000}
lookups=${3:-1000}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lib"
have_sqlite=0
command -v sqlite3 >/dev/null && have_sqlite=1

seconds() {  # command... -> elapsed seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
line() {  # label qen sqlite
  local ratio="-"
  [ "$3" != "-" ] && ratio=$(printf '%.2f' "$(echo "$2 / $3" | bc -l)")
  local lite="$3"
  [ "$3" != "-" ] && lite=$(printf '%.2f' "$3")
  printf '%-34s qen %8.2f s   sqlite %8s s   ratio %s\n' "$1" "$2" "$lite" "$ratio"
}

# The same rows for both engines: id is a permutation of 1..ROWS.
cat >"$work/load.sql" <<EOF
create table d (i num);
insert into d values (0) values (1) values (2) values (3) values (4) values (5) values (6) values (7) values (8) values (9);
create table lib.t as
  select (a.i + 10*b.i + 100*c.i + 1000*e.i + 10000*f.i + 100000*g.i + 1000000*h.i) as n
  from d a, d b, d c, d e, d f, d g, d h
  where (a.i + 10*b.i + 100*c.i + 1000*e.i + 10000*f.i + 100000*g.i + 1000000*h.i) < $rows;
create table lib.u as select mod(n * 7919, $rows) + 1 as id, n as x, 'abcd' as s from lib.t;
create table lib.v as select * from lib.u;
EOF
"$qensql" --lib lib="$work/lib" "$work/load.sql" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
if [ $have_sqlite -eq 1 ]; then
  sqlite3 "$work/s.db" <<EOF
create table u (id real, x real, s text);
with recursive n(k) as (select 0 union all select k + 1 from n where k + 1 < $rows)
  insert into u select ((k * 7919) % $rows) + 1, k, 'abcd' from n;
create table v as select * from u;
EOF
fi

echo "create index id on lib.u(id);" >"$work/index.sql"
q=$(seconds "$qensql" --lib lib="$work/lib" "$work/index.sql")
s="-"
[ $have_sqlite -eq 1 ] && s=$(seconds sqlite3 "$work/s.db" "create index id on u(id);")
line "CREATE INDEX on $rows rows" "$q" "$s"

echo "alter table lib.v add y char(5), z num;" >"$work/alter.sql"
q=$(seconds "$qensql" --lib lib="$work/lib" "$work/alter.sql")
s="-"
[ $have_sqlite -eq 1 ] && s=$(seconds sqlite3 "$work/s.db" "alter table v add y text; alter table v add z real;")
line "ALTER TABLE ADD on $rows rows" "$q" "$s"

: >"$work/with.sql"
: >"$work/with_lite.sql"
for ((k = 1; k <= lookups; ++k)); do
  v=$(( (k * 104729) % rows + 1 ))
  echo "select x from lib.u where id = $v;" >>"$work/with.sql"
  echo "select x from u where id = $v;" >>"$work/with_lite.sql"
done
sed 's/lib\.u/lib.v/' "$work/with.sql" >"$work/without.sql"
sed 's/from u/from v/' "$work/with_lite.sql" >"$work/without_lite.sql"
q=$(seconds "$qensql" --noprint --lib lib="$work/lib" "$work/with.sql")
s="-"
[ $have_sqlite -eq 1 ] && s=$(seconds sqlite3 "$work/s.db" ".read $work/with_lite.sql")
line "$lookups lookups through an index" "$q" "$s"
q=$(seconds "$qensql" --noprint --lib lib="$work/lib" "$work/without.sql")
s="-"
[ $have_sqlite -eq 1 ] && s=$(seconds sqlite3 "$work/s.db" ".read $work/without_lite.sql")
line "$lookups lookups by scanning" "$q" "$s"

: >"$work/in.sql"
: >"$work/in_lite.sql"
for ((k = 1; k <= lookups / 10; ++k)); do
  list=""
  for ((j = 0; j < 10; ++j)); do list="$list${list:+, }$(( (k * 104729 + j * 7919) % rows + 1 ))"; done
  echo "select x from lib.u where id in ($list);" >>"$work/in.sql"
  echo "select x from u where id in ($list);" >>"$work/in_lite.sql"
done
q=$(seconds "$qensql" --noprint --lib lib="$work/lib" "$work/in.sql")
s="-"
[ $have_sqlite -eq 1 ] && s=$(seconds sqlite3 "$work/s.db" ".read $work/in_lite.sql")
line "$((lookups / 10)) IN lists of 10 keys" "$q" "$s"

echo "create table lib.keys as select id from lib.v where x < 1000;" >"$work/keys.sql"
"$qensql" --lib lib="$work/lib" "$work/keys.sql" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
[ $have_sqlite -eq 1 ] && sqlite3 "$work/s.db" "create table keys as select id from v where x < 1000;"
echo "select count(*), sum(u.x) from lib.keys as k, lib.u as u where k.id = u.id;" >"$work/ixjoin.sql"
q=$(seconds "$qensql" --noprint --lib lib="$work/lib" "$work/ixjoin.sql")
s="-"
[ $have_sqlite -eq 1 ] && s=$(seconds sqlite3 "$work/s.db" "select count(*), sum(u.x) from keys as k, u where k.id = u.id;")
line "index join, 1000 keys" "$q" "$s"
