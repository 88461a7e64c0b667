#!/usr/bin/env bash
# Timed script, not run by the tests: decision-support queries over PostgreSQL tables of a
# DBMS library, which implicit pass-through hands to the database whole, beside psql
# running the same SQL text. The queries are shaped after the pricing summary, the
# shipping priority and the forecasting revenue change queries of the usual
# decision-support benchmark, with numeric flags. As there, every column is declared NOT
# NULL, so the join keys go as plain equalities; KEYS=nullable declares them without it
# (the keys then go in the guarded form that matches a missing key with a missing key).
#   bench/implicit_query.sh BUILD_DIR [ROWS] [RUNS] [KEYS]
#   bench/implicit_query.sh build 1000000 1
# ROWS (default 1000000) line items and ROWS/4 orders are made in PostgreSQL. What is
# measured is the time of one query in a running session: each tool runs a program with
# the query once and one with it 1 + REPEAT (4) times, and the difference over REPEAT is
# the time of a query (starting the program and connecting are left out on both sides;
# the runs are warm). psql runs the text qensql sends, taken from SYS_SQL_IP_TRACE; the
# query as written beside it shows what the guards of missing values cost. Each
# measurement runs RUNS (default 3) times and the median is shown, with the ratio of
# qensql's time to psql's. Servers come from tests/dbms/servers_lib.sh.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
runs=${3:-3}
keys=${4:-not null}
[ "$keys" = nullable ] && keys=""
repeats=4
qensql=$build/tools/qensql/qensql
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/passthru_lib.sh"

orders=$((rows / 4))
n=$keys
psql_run -c "create table lineitem(l_orderkey integer $n, l_flag integer $n, l_status integer $n, l_quantity double precision $n,
               l_price double precision $n, l_discount double precision $n, l_tax double precision $n, l_shipday integer $n);" \
  -c "insert into lineitem select i % $orders, i % 3, i % 2, 1 + i % 50, 900 + (i % 1000) * 1.5, (i % 11) * 0.01,
               (i % 9) * 0.01, i % 2500 from generate_series(1, $rows) i;" \
  -c "create table orders(o_orderkey integer $n, o_custkey integer $n, o_orderday integer $n, o_priority integer $n);" \
  -c "insert into orders select i, i % 1500, i % 2400, i % 5 from generate_series(0, $orders - 1) i;" \
  -c "analyze lineitem; analyze orders;"

# The same text for both: qensql names the tables through the library PG.
q1="select l_flag, l_status, sum(l_quantity) as sum_qty, sum(l_price) as sum_price,
      sum(l_price * (1 - l_discount)) as sum_disc_price, avg(l_quantity) as avg_qty, avg(l_discount) as avg_disc,
      count(*) as count_order
    from LIB.lineitem where l_shipday <= 2400 group by l_flag, l_status order by l_flag, l_status"
q3="select l.l_orderkey, sum(l.l_price * (1 - l.l_discount)) as revenue, o.o_orderday, o.o_priority
    from LIB.orders o, LIB.lineitem l
    where o.o_custkey < 300 and l.l_orderkey = o.o_orderkey and o.o_orderday < 1200 and l.l_shipday > 1200
    group by l.l_orderkey, o.o_orderday, o.o_priority order by revenue desc, o.o_orderday"
q6="select sum(l_price * l_discount) as revenue from LIB.lineitem
    where l_shipday >= 365 and l_shipday < 730 and l_discount between 0.05 and 0.07 and l_quantity < 24"

# Seconds of one query: (one program with the query 1 + $repeats times - one with it once)
# / $repeats, the median of $runs such differences.
per_query() {
  local once=$1 many=$2 a b
  for _ in $(seq 1 "$runs"); do
    a=$(timed $once)
    b=$(timed $many)
    echo "($b - $a) / $repeats" | bc -l
  done | median
}
qen_run() { (cd "$work" && "$qensql" --noprint --lib "pg=odbc:DSN=qen_pg;UID=$run_id;PWD=$password" "$1"); }
psql_file() { psql_run -o /dev/null -f "$1"; }

results=()
for q in q1 q3 q6; do
  text=${!q}
  printf '%s\n' "%let SYS_SQL_IP_TRACE=note source;" "${text//LIB./pg.};" >"$work/${q}_check.sql"
  # The query must go whole, or the comparison says nothing about pass-through.
  log=$(qen_run "${q}_check.sql" 2>&1 >/dev/null || true)
  grep -q "passed to the database whole" <<<"$log" || { echo "implicit_query.sh: $q did not go to the database whole" >&2; exit 1; }
  sent=$(sed -n '/Database text, attempt 1:/{n;p;q}' <<<"$log")
  echo "${text//LIB./pg.};" >"$work/$q.sql"
  echo "$sent;" >"$work/${q}_sent.psql"
  echo "${text//LIB./};" >"$work/${q}_plain.psql"
  for k in $(seq 1 "$repeats"); do
    cat "$work/$q.sql"
  done | cat "$work/$q.sql" - >"$work/${q}_many.sql"
  for f in sent plain; do
    for k in $(seq 0 "$repeats"); do cat "$work/${q}_$f.psql"; done >"$work/${q}_${f}_many.psql"
  done
  qen_run "$q.sql" >/dev/null 2>&1; psql_file "$work/${q}_sent.psql"  # warm
  ours=$(per_query "qen_run $q.sql" "qen_run ${q}_many.sql")
  theirs=$(per_query "psql_file $work/${q}_sent.psql" "psql_file $work/${q}_sent_many.psql")
  plain=$(per_query "psql_file $work/${q}_plain.psql" "psql_file $work/${q}_plain_many.psql")
  results+=("$q $ours $theirs $plain")
done

printf '%-10s %12s %12s %8s %12s\n' "rows: $rows" "qensql s" "psql s" "ratio" "as written s"
for r in "${results[@]}"; do
  set -- $r
  printf '%-10s %12.3f %12.3f %8.2f %12.3f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)" "$4"
done
