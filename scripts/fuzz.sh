#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets of fuzz/ with clang-14 under AddressSanitizer and
# UBSan (in ./build-fuzz) and runs each for a fixed time from a seed corpus made of the
# end-to-end scripts tests/sql/*.sql (one statement per seed for the parser, one program
# per seed for the whole-program target) or, for stored view members, of members the
# target writes itself.
#   scripts/fuzz.sh                  each target 60 s (what CI runs)
#   scripts/fuzz.sh 3600             each target an hour: the longer run
#   scripts/fuzz.sh 600 fuzz_parser  one target only
# A crash, a hang (25 s for one input) or a sanitizer report fails the run; the input that
# caused it is kept under the run's folder, whose path is printed. Everything a run writes
# (corpora, artifacts, the programs' tables and WORK) stays in that temporary folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
targets=("${@:2}")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_parser fuzz_program fuzz_view_member)

command -v clang++-14 >/dev/null || { echo "fuzz.sh: clang++-14 is not installed" >&2; exit 1; }
dir=$here/build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$dir" -DQEN_FUZZ=ON -DQEN_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"${QEN_JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null 2>"$dir.build.log" ||
  { cat "$dir.build.log" >&2; exit 1; }

run=$(mktemp -d "${TMPDIR:-/tmp}/qen-fuzz-run.XXXXXX")
export TMPDIR=$run
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Seeds: whole programs, and their statements cut at each semicolon.
mkdir -p "$run/seed_program" "$run/seed_parser"
n=0
for f in "$here"/tests/sql/*.sql; do
  # Programs that connect to a database stay out of the whole-program seeds: the ODBC
  # driver manager leaks what it reads of a data source's settings, from a library it has
  # unloaded before the leak check, so its leaks cannot be told from ours. The pass-through
  # paths run under the sanitizers in tests/sql and tests/dbms.
  grep -qi 'connect to' "$f" || cp "$f" "$run/seed_program/"
  while IFS= read -r -d ';' stmt; do
    n=$((n + 1))
    printf '%s' "$stmt" >"$run/seed_parser/s$n"
  done <"$f"
done

# Seeds of view members: a real member and damaged copies, written by the target itself.
for t in "${targets[@]}"; do
  [ "$t" = fuzz_view_member ] || continue
  QEN_FUZZ_WRITE_SEEDS=$run/seed_view_member "$dir/fuzz/$t" >"$run/seed_view_member.log" 2>&1 ||
    { cat "$run/seed_view_member.log" >&2; exit 1; }
done

status=0
for t in "${targets[@]}"; do
  seeds=$run/seed_${t#fuzz_}
  mkdir -p "$run/corpus_$t" "$run/artifacts_$t"
  echo "fuzz.sh: $t for $seconds s"
  (cd "$run" && "$dir/fuzz/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$run/artifacts_$t/" \
      "$run/corpus_$t" "$seeds") >"$run/$t.log" 2>&1 || {
    status=1
    echo "fuzz.sh: $t found a fault; its input and log are in $run" >&2
    tail -n 60 "$run/$t.log" >&2
  }
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$run/$t.log" || true
done
[ $status -ne 0 ] || rm -rf "$run"
exit $status
