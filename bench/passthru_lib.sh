# What the pass-through benchmarks share (sourced, not run, with $here the repository):
# the database servers of tests/dbms/servers_lib.sh started (and stopped at exit when they
# were not running), `psql_run ARGS...` (psql as the run's user on its database), `median`
# of the numbers on stdin, `timed CMD...` (seconds of one run, output dropped) and
# `repeat CMD...` (the median of $runs runs).
set +e
. "$here/tests/dbms/servers_lib.sh"
servers_up
set -e
export PGPASSWORD=$password
psql_run() { psql -X -q -h 127.0.0.1 -p "$pg_port" -U "$run_id" -d "$run_id" -v ON_ERROR_STOP=1 "$@"; }

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
repeat() { for _ in $(seq 1 "$runs"); do timed "$@"; done | median; }
