#!/usr/bin/env bash
# Timed script: a scan of ROWS rows (default 10^7) that computes and filters on
# expressions,
#   insert into out select i, v*2+1, mod(i,7) from t where v < 0.5 and i > 100
# by qensql with compiled expressions, by qensql with --interpret (the tree interpreter),
# by SQLite and by PostgreSQL (one core, no JIT) when they are installed, all in one run.
# Prints the median of RUNS runs (default 3) of each and the ratios, and, when perf is
# installed, the time of the expression part alone in both modes (one sampled run each;
# a build with symbols, such as RelWithDebInfo, names the routines). Not run by the
# tests.   bench/compiled_expr.sh BUILD_DIR [ROWS] [RUNS]
set -euo pipefail
build=${1:-build}
rows=${2:-10000000}
runs=${3:-3}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
chmod 755 "$work"
pg_started=0
cleanup() {
  if [ $pg_started -eq 1 ]; then pg_ctlcluster 15 main stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# ROWS rows: i = 0 .. ROWS-1 from digit tables, v a fraction in [0, 1) spread by i.
power=0
n=1
while [ $n -lt "$rows" ]; do n=$((n * 10)); power=$((power + 1)); done
{
  echo "create table b.digits (x num);"
  echo "insert into b.digits values (0) values (1) values (2) values (3) values (4) values (5) values (6) values (7) values (8) values (9);"
  from="" id=""
  for ((k = 0; k < power; k++)); do
    from+="${from:+, }b.digits d$k"
    id+="${id:+ + }d$k.x * 1e$k"
  done
  echo "create table b.t as select $id as i, mod(($id) * 7919, 10007) / 10007 as v from $from;"
} >"$work/setup.sql"
cat >"$work/run.sql" <<'SQL'
create table b.out (i num, w num, m num);
insert into b.out select i, v*2+1, mod(i,7) from b.t where v < 0.5 and i > 100;
SQL

mkdir -p "$work/lib"
# Exit status 1 only says a statement ended with a note.
run_q() { "$qensql" "$@" >"$work/q.log" 2>&1 || [ $? -eq 1 ] || { cat "$work/q.log"; exit 1; }; }
run_q --lib B="$work/lib" --noprint "$work/setup.sql"
now() { date +%s.%N; }
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
time_qensql() {
  local i start end
  for ((i = 0; i < runs; i++)); do
    start=$(now)
    run_q --lib B="$work/lib" --noprint "$@" "$work/run.sql"
    end=$(now)
    echo "$end - $start" | bc -l
    echo "drop table b.out;" >"$work/drop.sql"
    run_q --lib B="$work/lib" --noprint "$work/drop.sql"
  done | median
}
compiled=$(time_qensql)
interpreted=$(time_qensql --interpret)

# The expression part on its own, when perf is there: the time sampled (with call stacks,
# 5 kHz at 10^6 rows and fewer samples a second for more rows, so that the recorded
# stacks stay small) in the evaluation of the select list of every row kept, with all it calls:
# the compiled routine with its entry and what it calls (run_clause), or the tree
# interpreter's assignment list (interp_assignments). The WHERE is the host's in both.
part_ms() {
  local symbol=$1 data=$work/perf.data total pct
  shift
  perf record -q -F "$frequency" --call-graph dwarf,16384 -o "$data" "$qensql" --lib B="$work/lib" --noprint "$@" \
    "$work/run.sql" >/dev/null 2>&1 || return 0
  run_q --lib B="$work/lib" --noprint "$work/drop.sql"
  total=$(perf report -i "$data" -n --stdio --sort comm -g none 2>/dev/null | awk '/qensql/ {print $3; exit}')
  pct=$(perf report -i "$data" --children --stdio -g none 2>/dev/null |
        grep -E "\] (\(anonymous namespace\)::)?$symbol\$" | awk '{sub("%", "", $1); print $1; exit}')
  [ -n "$total" ] && [ -n "$pct" ] && echo "$pct * $total / 100 * 1000 / $frequency" | bc -l
}
frequency=$((5000 * 1000000 / n))
[ $frequency -ge 250 ] || frequency=250
[ $frequency -le 5000 ] || frequency=5000
part_compiled="" part_interpreted=""
if command -v perf >/dev/null; then
  part_compiled=$(part_ms run_clause)
  part_interpreted=$(part_ms interp_assignments --interpret)
fi
# The rows the filter keeps, from the last run: the same in every engine.
echo "select count(*) from b.t where v < 0.5 and i > 100;" >"$work/count.sql"
"$qensql" --lib B="$work/lib" --csv "$work/count.sql" 2>/dev/null | tail -n 1 >"$work/kept.txt" || true

sqlite=""
if command -v sqlite3 >/dev/null; then
  db=$work/bench.db
  sqlite3 "$db" "create table digits (x real); insert into digits values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);"
  from="" id=""
  for ((k = 0; k < power; k++)); do
    from+="${from:+, }digits d$k"
    id+="${id:+ + }d$k.x * 1e$k"
  done
  sqlite3 "$db" "create table t as select $id as i, (($id) * 7919 % 10007) / 10007.0 as v from $from;"
  sqlite=$(for ((r = 0; r < runs; r++)); do
    sqlite3 "$db" "drop table if exists out; create table out (i real, w real, m real);"
    start=$(now)
    sqlite3 "$db" "insert into out select i, v*2+1, i % 7 from t where v < 0.5 and i > 100;"
    end=$(now)
    echo "$end - $start" | bc -l
  done | median)
fi

postgres=""
if command -v pg_ctlcluster >/dev/null && [ "$(id -u)" -eq 0 ]; then
  if pg_ctlcluster 15 main start >/dev/null 2>&1; then pg_started=1; fi
  psql_q() { su postgres -c "psql -X -v ON_ERROR_STOP=1 -q -A -t -d postgres -c \"set client_min_messages = warning; $1\"" >/dev/null; }
  psql_q "drop table if exists bench_t; drop table if exists bench_out;
          create table bench_t as select g::float8 as i, ((g::bigint * 7919) % 10007) / 10007.0::float8 as v
          from generate_series(0, $n - 1) g;"
  su postgres -c "psql -X -q -d postgres -c 'vacuum analyze bench_t'" >/dev/null
  postgres=$(for ((r = 0; r < runs; r++)); do
    psql_q "drop table if exists bench_out;"
    start=$(now)
    psql_q "set max_parallel_workers_per_gather = 0; set jit = off;
            create table bench_out as select i, v*2+1 as w, mod(i::bigint, 7)::float8 as m
            from bench_t where v < 0.5 and i > 100;"
    end=$(now)
    echo "$end - $start" | bc -l
  done | median)
  psql_q "drop table if exists bench_t; drop table if exists bench_out;"
fi

printf 'scan of %d rows computing i, v*2+1, mod(i,7) where v < 0.5 and i > 100 (median of %d runs)\n' "$n" "$runs"
printf '  qensql compiled     %8.3f s\n' "$compiled"
printf '  qensql --interpret  %8.3f s   compiled is %.2fx faster\n' "$interpreted" "$(echo "$interpreted / $compiled" | bc -l)"
if [ -n "$part_compiled" ] && [ -n "$part_interpreted" ]; then
  printf '  expression part: compiled %.1f ms, interpreted %.1f ms, compiled is %.2fx faster\n' \
    "$part_compiled" "$part_interpreted" "$(echo "$part_interpreted / $part_compiled" | bc -l)"
fi
[ -n "$sqlite" ] && printf '  SQLite              %8.3f s   compiled / SQLite %.2f\n' "$sqlite" "$(echo "$compiled / $sqlite" | bc -l)"
[ -n "$postgres" ] && printf '  PostgreSQL          %8.3f s   compiled / PostgreSQL %.2f\n' "$postgres" "$(echo "$compiled / $postgres" | bc -l)"
exit 0
