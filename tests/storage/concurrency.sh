#!/usr/bin/env bash
# Several qensql processes on one permanent library at once: writers inserting rows one
# statement at a time, readers counting them, and a long UPDATE of another table. Checks
# that no row is lost or doubled, that a reader's counts never go back, that no process
# hangs (each runs under a time bound), and that a statement that only reads finishes
# while another process's long UPDATE is still running.
#   concurrency.sh QENSQL [WRITERS [ROWS]]   (defaults: 4 writers of 40 rows)
set -uo pipefail
qensql=$1
writers=${2:-4}
rows=${3:-40}
source "$(dirname "$0")/storage_lib.sh"
export TMPDIR=$work
lib=$work/lib
bound=60  # seconds any one process may take
mkdir -p "$lib"

q() {  # log file, program file: one bounded run
  timeout "$bound" "$qensql" --noprint --no-error-stop --lib "l=$lib" "$2" >/dev/null 2>"$1"
}

{
  numbered_rows_sql rows 6 1
  echo "create table l.big as select id, 0 as v from rows;"
  echo "create table l.t (w num, i num);"
} >"$work/make.sql"
q "$work/make.log" "$work/make.sql" || { cat "$work/make.log" >&2; exit 1; }

# The long writer: two full UPDATEs of L.BIG; MID is logged between them.
printf '%s\n' "update l.big set v = v + 1;" "%put MID;" "update l.big set v = v + 1;" \
  "update l.big set v = v + 1;" >"$work/long.sql"
q "$work/long.log" "$work/long.sql" &
long=$!

pids=()
for ((w = 1; w <= writers; w++)); do
  for ((i = 1; i <= rows; i++)); do echo "insert into l.t values ($w, $i);"; done >"$work/writer$w.sql"
  q "$work/writer$w.log" "$work/writer$w.sql" &
  pids+=($!)
done
for r in 1 2; do
  for ((i = 1; i <= rows; i++)); do
    printf '%s\n' "select count(*) into :n from l.t;" "%put COUNT &n;"
  done >"$work/reader$r.sql"
  q "$work/reader$r.log" "$work/reader$r.sql" &
  pids+=($!)
done

# Once the second UPDATE runs, a reader of L.BIG must be done before it commits: the
# note of an UPDATE is logged only after its commit.
printf '%s\n' "select count(*), sum(v) into :n, :v from l.big;" "%put BIG &n &v;" >"$work/big.sql"
waited=0
until grep -q '^MID' "$work/long.log" 2>/dev/null || ! kill -0 $long 2>/dev/null; do
  sleep 0.05
  waited=$((waited + 1))
  [ $waited -lt $((bound * 20)) ] || break
done
unblocked=no
for attempt in 1 2 3 4 5; do
  q "$work/big.log" "$work/big.sql" || fail "the reader of L.BIG failed: $(cat "$work/big.log")"
  grep -q '^BIG *1000000 ' "$work/big.log" || fail "the reader of L.BIG saw: $(cat "$work/big.log")"
  if kill -0 $long 2>/dev/null && [ "$(grep -c 'rows were updated in L.BIG' "$work/long.log")" -le 1 ]; then
    unblocked=yes
    break
  fi
done
[ $unblocked = yes ] || fail "a statement that only reads waited for another process's UPDATE"

for pid in "${pids[@]}" $long; do
  wait "$pid" || fail "a process failed or hung (status $?)"
done
[ "$(grep -c 'rows were updated in L.BIG' "$work/long.log")" -eq 3 ] || fail "the long UPDATE: $(cat "$work/long.log")"

# Every writer's rows, once each.
printf '%s\n' "select count(*), count(distinct w * 1e6 + i) into :n, :d from l.t;" "%put ALL &n &d;" >"$work/all.sql"
q "$work/check.log" "$work/all.sql"
echo "select w, count(*) as n, count(distinct i) as d, sum(i) as s from l.t group by w order by w;" >"$work/check.sql"
timeout "$bound" "$qensql" --csv --lib "l=$lib" "$work/check.sql" >"$work/check.lst" 2>/dev/null
total=$((writers * rows))
grep -qE "^ALL +$total +$total$" "$work/check.log" || fail "rows in L.T: $(grep '^ALL' "$work/check.log"), expected $total"
expected="w,n,d,s"
for ((w = 1; w <= writers; w++)); do expected+=$'\n'"$w,$rows,$rows,$((rows * (rows + 1) / 2))"; done
[ "$(grep -v '^$' "$work/check.lst")" = "$expected" ] || fail "rows per writer: $(cat "$work/check.lst")"
for ((w = 1; w <= writers; w++)); do
  [ "$(grep -c "1 row was inserted into L.T" "$work/writer$w.log")" -eq $rows ] || fail "writer $w: $(grep -v 'row was inserted' "$work/writer$w.log")"
done

# A reader's counts never go back and never pass the total.
for r in 1 2; do
  sed -n 's/^COUNT *//p' "$work/reader$r.log" >"$work/counts$r"
  [ "$(wc -l <"$work/counts$r")" -eq $rows ] || fail "reader $r: $(grep -v '^COUNT' "$work/reader$r.log")"
  sort -n -c "$work/counts$r" 2>/dev/null || fail "reader $r counts went back: $(tr '\n' ' ' <"$work/counts$r")"
  [ "$(tail -n 1 "$work/counts$r")" -le $total ] || fail "reader $r counted more than $total rows"
done

[ $failures -eq 0 ] && echo "concurrency: $writers writers of $rows rows, 2 readers and a long UPDATE passed"
exit $((failures > 0))
