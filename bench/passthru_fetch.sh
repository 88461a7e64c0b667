#!/usr/bin/env bash
# Timed script, not run by the tests: rows fetched through CONNECTION TO into a native
# table, from PostgreSQL and from SQLite, beside each database's own CSV output of the
# same rows (psql \copy to a file, sqlite3 -csv to a file), and the same rows read
# through a DBMS library (--lib NAME=odbc:...).
#   bench/passthru_fetch.sh BUILD_DIR [ROWS] [RUNS]
# The run of 10^6 rows, each measurement once (about half a minute):
#   bench/passthru_fetch.sh build 1000000 1
# ROWS (default 1000000) rows of (id integer, x double, s varchar(12)) are made in each
# database; each measurement runs RUNS (default 3) times and the median is shown, with
# the ratio of qensql's time to the database's own. Servers come from
# tests/dbms/servers_lib.sh (started and stopped when they were not running).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
runs=${3:-3}
qensql=$build/tools/qensql/qensql
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/passthru_lib.sh"

# The same rows in both databases.
psql_run -c "create table r(id integer, x double precision, s varchar(12));" \
  -c "insert into r select i, i * 0.5, 'v' || i from generate_series(1, $rows) i;"
sqlite3 "$work/lt.db" "create table r(id integer, x double, s varchar(12));
  with recursive c(i) as (select 1 union all select i + 1 from c where i < $rows)
  insert into r select i, i * 0.5, 'v' || i from c;"

fetch_program() {  # CONNECT-OPTIONS
  cat <<EOF
connect to odbc as src ($1);
create table work.copy as select * from connection to src (select id, x, s from r);
disconnect from src;
EOF
}
fetch_program "dsn=qen_pg user=$run_id password=\"$password\"" >"$work/pg.sql"
fetch_program "dsn=qen_lt" >"$work/lt.sql"
echo "create table work.copy as select id, x, s from src.r;" >"$work/lib.sql"

pg_q=$(cd "$work" && repeat "$qensql" pg.sql)
pg_own=$(repeat psql_run -c "\\copy (select id, x, s from r) to '$work/pg.csv' csv")
lt_q=$(cd "$work" && repeat "$qensql" lt.sql)
lt_own=$(repeat sqlite3 -csv "$work/lt.db" ".output $work/lt.csv" "select id, x, s from r;")
pg_lib=$(cd "$work" && repeat "$qensql" --lib "src=odbc:DSN=qen_pg;UID=$run_id;PWD=$password" lib.sql)
lt_lib=$(cd "$work" && repeat "$qensql" --lib "src=odbc:DSN=qen_lt" lib.sql)

printf '%-44s %10s\n' "rows: $rows, median of $runs runs" "seconds"
printf '%-44s %10.3f\n' "qensql: PostgreSQL rows into a native table" "$pg_q"
printf '%-44s %10.3f\n' "psql \\copy of the same rows to CSV" "$pg_own"
printf '%-44s %10.3f\n' "qensql: SQLite rows into a native table" "$lt_q"
printf '%-44s %10.3f\n' "sqlite3 -csv of the same rows" "$lt_own"
printf '%-44s %10.3f\n' "qensql: PostgreSQL table of a DBMS library" "$pg_lib"
printf '%-44s %10.3f\n' "qensql: SQLite table of a DBMS library" "$lt_lib"
printf '%-44s %10.2f\n' "ratio qensql / psql" "$(echo "$pg_q / $pg_own" | bc -l)"
printf '%-44s %10.2f\n' "ratio qensql / sqlite3" "$(echo "$lt_q / $lt_own" | bc -l)"
