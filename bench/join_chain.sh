#!/usr/bin/env bash
# Timed script, not run by the tests: equijoins by qensql beside SQLite on the same data.
#   bench/join_chain.sh BUILD_DIR [EXPONENTS]
# For each exponent e (default "4 5 6") three tables of 10^e rows whose keys are spread
# by a multiplier (so no input arrives in key order) are joined as a chain
# a.k = b.k and b.j = c.j (10^e result rows); then a 10^6 x 10^6 join of two unsorted
# tables on a key, an index join of 1,000 keys against the 10^6-row table through an
# index on its key, and the planning time of a star join of ten tables (VALIDATE, which
# plans without running). Each line gives the times and their ratios; one core each.
# PostgreSQL joins in where it is installed (its cluster is started for the run and
# stopped again when the script started it; work_mem is raised to 256MB for its sorts
# and hashes, parallel workers and JIT are off).
set -euo pipefail
build=${1:-build}
exponents=${2:-"4 5 6"}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
chmod 755 "$work"  # the PostgreSQL server reads the scripts as its own user
mkdir -p "$work/lib"
have_sqlite=0
command -v sqlite3 >/dev/null && have_sqlite=1
have_pg=0
started_pg=0
if command -v pg_ctlcluster >/dev/null && [ "$(id -u)" -eq 0 ]; then
  if ! pg_lsclusters 2>/dev/null | grep -q '15 *main.*online'; then
    pg_ctlcluster 15 main start && started_pg=1
  fi
  if su postgres -c "psql -X -q -c 'select 1'" >/dev/null 2>&1; then
    have_pg=1
    su postgres -c "psql -X -q -c 'drop database if exists qen_bench'" >/dev/null 2>&1
    su postgres -c "psql -X -q -c 'create database qen_bench'" >/dev/null
  fi
fi
cleanup() {
  [ $have_pg -eq 1 ] && su postgres -c "psql -X -q -c 'drop database if exists qen_bench'" >/dev/null 2>&1
  [ $started_pg -eq 1 ] && pg_ctlcluster 15 main stop
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
ours() { "$qensql" --lib B="$work/lib" --noprint "$1" >"$work/out.log" 2>&1 || { cat "$work/out.log"; exit 1; }; }
theirs() { sqlite3 -bail "$work/bench.db" <"$1" >/dev/null; }
pg() {
  chmod a+r "$1"
  su postgres -c "psql -X -q -v ON_ERROR_STOP=1 -d qen_bench -c 'set max_parallel_workers_per_gather = 0' \
    -c 'set jit = off' -c 'set client_min_messages = warning' -c 'set work_mem = \"256MB\"' -f $1" >/dev/null
}
report() {  # label, our seconds, SQLite's, PostgreSQL's
  local line
  line=$(printf '%-34s qensql %8.3f s' "$1" "$2")
  if [ $have_sqlite -eq 1 ]; then
    line="$line$(printf '   SQLite %8.3f s (ratio %5.2f)' "$3" "$(echo "$2 / $3" | bc -l)")"
  else
    line="$line   (sqlite3 not installed)"
  fi
  if [ $have_pg -eq 1 ]; then
    line="$line$(printf '   PostgreSQL %8.3f s (ratio %5.2f)' "$4" "$(echo "$2 / $4" | bc -l)")"
  fi
  echo "$line"
}
timed() {  # file runner -> seconds
  local s e
  s=$(now); "$2" "$1"; e=$(now)
  echo "$e - $s" | bc -l
}

# Times q.sql in qensql and q.sqlite in SQLite and PostgreSQL, then reports them.
compare() {  # label
  local t1 t2=0 t3=0
  t1=$(timed "$work/q.sql" ours)
  [ $have_sqlite -eq 1 ] && t2=$(timed "$work/q.sqlite" theirs)
  [ $have_pg -eq 1 ] && t3=$(timed "$work/q.sqlite" pg)
  report "$1" "$t1" "$t2" "$t3"
}

# Tables of 10^e rows: ids from a cross join of e digit tables (qensql) or a counting
# query (SQLite), keys mod(id * 7919, n) and mod(id * 104729, n), both permutations.
setup() {  # e
  local e=$1 n=$((10 ** $1)) from="" id="" i
  for i in $(seq "$e"); do
    from="$from${from:+, }b.digit d$i"
    id="$id${id:+ + }d$i.d * $((10 ** (i - 1)))"
  done
  {
    echo "create table b.digit (d num);"
    echo "insert into b.digit values (0) values (1) values (2) values (3) values (4) values (5) values (6) values (7) values (8) values (9);"
    echo "create table b.ids as select $id as id from $from;"
    echo "create table b.a as select id, mod(id * 7919, $n) as k from b.ids;"
    echo "create table b.b as select mod(id * 7919, $n) as k, mod(id * 104729, $n) as j from b.ids;"
    echo "create table b.c as select mod(id * 104729, $n) as j, id as x from b.ids;"
  } >"$work/setup.sql"
  {
    echo "create table ids (id real);"
    echo "with recursive n(i) as (select 0 union all select i + 1 from n where i < $n - 1) insert into ids select i from n;"
    echo "create table a as select id, (id * 7919) % $n as k from ids;"
    echo "create table b as select (id * 7919) % $n as k, (id * 104729) % $n as j from ids;"
    echo "create table c as select (id * 104729) % $n as j, id as x from ids;"
  } >"$work/setup.sqlite"
  {
    echo "drop table if exists a, b, c, ids;"
    echo "create table ids as select i::double precision as id from generate_series(0, $n - 1) as g(i);"
    echo "create table a as select id, mod((id * 7919)::bigint, $n)::double precision as k from ids;"
    echo "create table b as select mod((id * 7919)::bigint, $n)::double precision as k, mod((id * 104729)::bigint, $n)::double precision as j from ids;"
    echo "create table c as select mod((id * 104729)::bigint, $n)::double precision as j, id as x from ids;"
    echo "analyze;"
  } >"$work/setup.pg"
  rm -rf "$work/lib" "$work/bench.db"
  mkdir -p "$work/lib"
  ours "$work/setup.sql"
  [ $have_sqlite -eq 1 ] && theirs "$work/setup.sqlite"
  [ $have_pg -eq 1 ] && pg "$work/setup.pg"
  return 0
}

for e in $exponents; do
  setup "$e"
  echo "select count(*) from b.a as a, b.b as b, b.c as c where a.k = b.k and b.j = c.j;" >"$work/q.sql"
  echo "select count(*) from a, b, c where a.k = b.k and b.j = c.j;" >"$work/q.sqlite"
  compare "3-table chain, 10^$e rows each"
done

# 10^6 x 10^6 on a key, neither input in key order.
case " $exponents " in *" 6 "*) ;; *) setup 6 ;; esac
echo "select count(*) from b.a as a, b.b as b where a.k = b.k;" >"$work/q.sql"
echo "select count(*) from a, b where a.k = b.k;" >"$work/q.sqlite"
compare "10^6 x 10^6 join on a key"

# An index join: 1,000 keys against the 10^6-row table, read through an index on its key
# (every engine gets the same index).
echo "create table b.s as select k from b.a where id < 1000; create index k on b.b(k);" >"$work/ix.sql"
ours "$work/ix.sql"
echo "create table s as select k from a where id < 1000; create index bk on b(k);" >"$work/ix.sqlite"
[ $have_sqlite -eq 1 ] && theirs "$work/ix.sqlite"
echo "drop table if exists s; create table s as select k from a where id < 1000; create index bk on b(k); analyze;" >"$work/ix.pg"
[ $have_pg -eq 1 ] && pg "$work/ix.pg"
echo "select count(*), sum(b.j) from b.s as s, b.b as b where s.k = b.k;" >"$work/q.sql"
echo "select count(*), sum(b.j) from s, b where s.k = b.k;" >"$work/q.sqlite"
compare "index join, 10^3 keys x 10^6 rows"

# Planning a star join of ten tables: a fact table and nine dimensions.
{
  for i in $(seq 9); do echo "create table b.dim$i (k num, v num);"; done
  echo "create table b.fact (k1 num, k2 num, k3 num, k4 num, k5 num, k6 num, k7 num, k8 num, k9 num);"
} >"$work/star.sql"
ours "$work/star.sql"
where=""
for i in $(seq 9); do where="$where${where:+ and }f.k$i = d$i.k"; done
tables="b.fact as f"
for i in $(seq 9); do tables="$tables, b.dim$i as d$i"; done
echo "validate select count(*) from $tables where $where;" >"$work/q.sql"
{
  for i in $(seq 9); do echo "create table dim$i (k real, v real);"; done
  echo "create table fact (k1 real, k2 real, k3 real, k4 real, k5 real, k6 real, k7 real, k8 real, k9 real);"
} >"$work/star.sqlite"
[ $have_sqlite -eq 1 ] && theirs "$work/star.sqlite"
{
  for i in $(seq 9); do echo "drop table if exists dim$i; create table dim$i (k double precision, v double precision);"; done
  echo "drop table if exists fact; create table fact (k1 float8, k2 float8, k3 float8, k4 float8, k5 float8, k6 float8, k7 float8, k8 float8, k9 float8);"
} >"$work/star.pg"
[ $have_pg -eq 1 ] && pg "$work/star.pg"
echo "explain query plan select count(*) from $(echo "$tables" | sed 's/b\.//g') where $where;" >"$work/q.sqlite"
echo "explain select count(*) from $(echo "$tables" | sed 's/b\.//g') where $where;" >"$work/q.pg"
t1=$(timed "$work/q.sql" ours)
t2=0
[ $have_sqlite -eq 1 ] && t2=$(timed "$work/q.sqlite" theirs)
t3=0
[ $have_pg -eq 1 ] && t3=$(timed "$work/q.pg" pg)
report "planning a 10-table star join" "$t1" "$t2" "$t3"
