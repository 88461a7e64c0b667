#!/usr/bin/env bash
# Kills qensql (SIGKILL) at a random moment of a long statement on a permanent library and
# checks that every table is exactly as before the statement or as after it (row counts
# and sums), and that the library then opens and takes a write. The state "after" comes
# from running the same statement to its end on a copy of the library. The kill moment is
# drawn between the start and a little past the statement's full run time, so that kills
# after the commit are tried too. A run whose statement was undone by the kill must not
# have logged its changes.
#   crash_atomicity.sh QENSQL [TRIALS [SEED]]   (TRIALS defaults to 8: two per statement)
set -uo pipefail
qensql=$1
trials=${2:-8}
RANDOM=${3:-$$}
source "$(dirname "$0")/storage_lib.sh"
export TMPDIR=$work  # WORK folders of killed runs go with the scratch folder
lib=$work/lib
copy=$work/copy

# The statements tried, in turn. CREATE TABLE AS makes L.C afresh (dropped before).
statements=(
  "insert into l.t select id + 1e6, v from l.src;"
  "update l.t set v = v + 1;"
  "delete from l.t where mod(id, 3) = 0;"
  "create table l.c as select * from l.t;"
)

# Counts and sums of every table of folder $1 (a missing table reads "none").
state() {
  local t out=""
  for t in t src c; do
    printf '%s\n' "select count(*), sum(id), sum(v) into :n, :s, :v from l.$t;" "%put STATE $t &n &s &v;" >"$work/state.sql"
    local line
    line=$("$qensql" --noprint --lib "l=$1" "$work/state.sql" 2>&1 | sed -n 's/^STATE //p' | tr -s ' ')
    out+="${line:-$t none};"
  done
  echo "$out"
}

run() {  # folder, SQL text; the run's log on standard output
  printf '%s\n' "$2" >"$work/run.sql"
  "$qensql" --lib "l=$1" "$work/run.sql" 2>&1
}

mkdir -p "$lib"
{
  numbered_rows_sql rows 5
  echo "create table l.src as select id, mod(id, 7) as v from rows;"
  echo "create table l.t as select id, mod(id, 5) as v from l.src;"
} >"$work/make.sql"
"$qensql" --lib "l=$lib" "$work/make.sql" >/dev/null 2>&1 || { echo "the library could not be made" >&2; exit 1; }

for ((trial = 0; trial < trials; trial++)); do
  statement=${statements[trial % ${#statements[@]}]}
  case "$statement" in create*) run "$lib" "drop table l.c;" >/dev/null ;; esac
  # Each round of statements starts from the first L.T, so that every trial has work to do.
  if [ $((trial % ${#statements[@]})) -eq 0 ]; then
    run "$lib" "drop table l.t; create table l.t as select id, mod(id, 5) as v from l.src;" >/dev/null
  fi
  before=$(state "$lib")
  rm -rf "$copy" && cp -r "$lib" "$copy"
  start=$(date +%s%N)
  run "$copy" "$statement" >/dev/null
  took=$((($(date +%s%N) - start) / 1000000))
  after=$(state "$copy")
  [ "$before" != "$after" ] || { fail "trial $trial: $statement changed nothing"; continue; }

  delay=$((RANDOM % (took * 5 / 4 + 1)))
  printf '%s\n' "$statement" >"$work/kill.sql"
  "$qensql" --lib "l=$lib" "$work/kill.sql" >/dev/null 2>"$work/kill.log" &
  pid=$!
  sleep "$(printf '0.%03d' "$delay")" 2>/dev/null || sleep 1
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  now=$(state "$lib")
  if [ "$now" = "$before" ]; then seen=before
  elif [ "$now" = "$after" ]; then seen=after
  else
    seen=neither
    fail "trial $trial ($statement, killed at ${delay} of ${took} ms): before $before; after $after; found $now"
  fi
  # A statement undone by the kill has not logged its changes.
  if [ "$seen" = before ] && grep -qE "rows? (was|were) (inserted|updated|deleted)|was created with" "$work/kill.log"; then
    fail "trial $trial: the log of the killed run names changes that are not there: $(cat "$work/kill.log")"
  fi
  # The library opens and takes a write.
  log=$(run "$lib" "create table l.w (x num); insert into l.w values (1); drop table l.w;")
  grep -q "1 row was inserted into L.W" <<<"$log" || fail "trial $trial: no write after the kill: $log"
  echo "trial $trial: killed at $delay of $took ms: $seen ($statement)"
done

[ $failures -eq 0 ] && echo "crash_atomicity: $trials trials passed"
exit $((failures > 0))
