#!/usr/bin/env bash
# Timed script, not run by the tests: decision-support queries over PostgreSQL tables of a
# DBMS library, which implicit pass-through hands to the database whole, beside psql
# running the same SQL text. The queries are shaped after the pricing summary, the
# shipping priority and the forecasting revenue change queries of the usual
# decision-support benchmark, with numeric flags. Their join keys are written as one
# equality PostgreSQL can hash or merge (coalesced keys), not as an OR of missing values.
#   bench/implicit_query.sh BUILD_DIR [ROWS] [RUNS]
#   bench/implicit_query.sh build 1000000 1
# ROWS (default 1000000) line items and ROWS/4 orders are made in PostgreSQL; each
# measurement runs RUNS (default 3) times and the median is shown, with the ratio of
# qensql's time to psql's. Servers come from tests/dbms/servers_lib.sh.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
runs=${3:-3}
qensql=$build/tools/qensql/qensql
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/passthru_lib.sh"

orders=$((rows / 4))
psql_run -c "create table lineitem(l_orderkey integer, l_flag integer, l_status integer, l_quantity double precision,
               l_price double precision, l_discount double precision, l_tax double precision, l_shipday integer);" \
  -c "insert into lineitem select i % $orders, i % 3, i % 2, 1 + i % 50, 900 + (i % 1000) * 1.5, (i % 11) * 0.01,
               (i % 9) * 0.01, i % 2500 from generate_series(1, $rows) i;" \
  -c "create table orders(o_orderkey integer, o_custkey integer, o_orderday integer, o_priority integer);" \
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

results=()
for q in q1 q3 q6; do
  text=${!q}
  echo "${text//LIB./pg.};" >"$work/$q.sql"
  printf '%s\n' "%let SYS_SQL_IP_TRACE=note;" "${text//LIB./pg.};" >"$work/${q}_check.sql"
  # The query must go whole, or the comparison says nothing about pass-through.
  # (The log is taken whole first: grep -q leaving early would fail the pipeline.)
  log=$(cd "$work" && "$qensql" --noprint --lib "pg=odbc:DSN=qen_pg;UID=$run_id;PWD=$password" "${q}_check.sql" 2>&1 >/dev/null || true)
  grep -q "passed to the database whole" <<<"$log" || { echo "implicit_query.sh: $q did not go to the database whole" >&2; exit 1; }
  ours=$(cd "$work" && repeat "$qensql" --noprint --lib "pg=odbc:DSN=qen_pg;UID=$run_id;PWD=$password" "$q.sql")
  theirs=$(repeat psql_run -o /dev/null -c "${text//LIB./}")
  results+=("$q $ours $theirs")
done

printf '%-10s %12s %12s %8s\n' "rows: $rows" "qensql s" "psql s" "ratio"
for r in "${results[@]}"; do
  set -- $r
  printf '%-10s %12.3f %12.3f %8.2f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
done
