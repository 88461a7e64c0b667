#!/usr/bin/env bash
# Timed script, not run by the tests: equijoins by qensql beside SQLite on the same data.
#   bench/join_chain.sh BUILD_DIR [EXPONENTS]
# For each exponent e (default "4 5 6") three tables of 10^e rows whose keys are spread
# by a multiplier (so no input arrives in key order) are joined as a chain
# a.k = b.k and b.j = c.j (10^e result rows); then a 10^6 x 10^6 join of two unsorted
# tables on a key, and the planning time of a star join of ten tables (VALIDATE, which
# plans without running). Each line gives both times and their ratio; one core each.
set -euo pipefail
build=${1:-build}
exponents=${2:-"4 5 6"}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lib"
have_sqlite=0
command -v sqlite3 >/dev/null && have_sqlite=1

now() { date +%s.%N; }
ours() { "$qensql" --lib B="$work/lib" --noprint "$1" >"$work/out.log" 2>&1 || { cat "$work/out.log"; exit 1; }; }
theirs() { sqlite3 -bail "$work/bench.db" <"$1" >/dev/null; }
report() {  # label, our seconds, their seconds
  if [ $have_sqlite -eq 1 ]; then
    printf '%-34s qensql %8.3f s   SQLite %8.3f s   ratio %6.2f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
  else
    printf '%-34s qensql %8.3f s   (sqlite3 not installed)\n' "$1" "$2"
  fi
}
timed() {  # file runner -> seconds
  local s e
  s=$(now); "$2" "$1"; e=$(now)
  echo "$e - $s" | bc -l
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
  rm -rf "$work/lib" "$work/bench.db"
  mkdir -p "$work/lib"
  ours "$work/setup.sql"
  [ $have_sqlite -eq 1 ] && theirs "$work/setup.sqlite"
  return 0
}

for e in $exponents; do
  setup "$e"
  echo "select count(*) from b.a as a, b.b as b, b.c as c where a.k = b.k and b.j = c.j;" >"$work/q.sql"
  echo "select count(*) from a, b, c where a.k = b.k and b.j = c.j;" >"$work/q.sqlite"
  t1=$(timed "$work/q.sql" ours)
  t2=0
  [ $have_sqlite -eq 1 ] && t2=$(timed "$work/q.sqlite" theirs)
  report "3-table chain, 10^$e rows each" "$t1" "$t2"
done

# 10^6 x 10^6 on a key, neither input in key order.
case " $exponents " in *" 6 "*) ;; *) setup 6 ;; esac
echo "select count(*) from b.a as a, b.b as b where a.k = b.k;" >"$work/q.sql"
echo "select count(*) from a, b where a.k = b.k;" >"$work/q.sqlite"
t1=$(timed "$work/q.sql" ours)
t2=0
[ $have_sqlite -eq 1 ] && t2=$(timed "$work/q.sqlite" theirs)
report "10^6 x 10^6 join on a key" "$t1" "$t2"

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
echo "explain query plan select count(*) from $(echo "$tables" | sed 's/b\.//g') where $where;" >"$work/q.sqlite"
t1=$(timed "$work/q.sql" ours)
t2=0
[ $have_sqlite -eq 1 ] && t2=$(timed "$work/q.sqlite" theirs)
report "planning a 10-table star join" "$t1" "$t2"
