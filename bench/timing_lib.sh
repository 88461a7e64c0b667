# Timing helpers shared by the pass-through benchmarks (sourced, not run): `median` of the
# numbers on stdin, `timed CMD...` (seconds of one run, output dropped) and `repeat CMD...`
# (the median of $runs runs).
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
repeat() { for _ in $(seq 1 "$runs"); do timed "$@"; done | median; }
