#!/usr/bin/env bash
# Timed script: how compilation grows with the length of a statement. For 10^3, 10^4 and
# 10^5 items it times one statement of each shape (an IN list of numbers, an IN list of
# texts, a WHERE of ANDed comparisons, a select list of columns, a multi-row VALUES)
# over a one-row table, and a chain a+a+...+a up to the parser's tree-depth bound (1900
# terms; a longer chain is refused as nested too deeply, and the time of that refusal is
# shown too). Linear growth shows as a time ten times larger per row; the ratio column
# gives it. Not run by the tests.   bench/compile_lists.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
qensql=$build/tools/qensql/qensql
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# list N SEP ITEM-COMMAND: N items made by ITEM-COMMAND i, joined by SEP.
list() { local n=$1 sep=$2 f=$3; seq 1 "$n" | while read -r i; do $f "$i"; echo; done | paste -sd "$sep"; }
num() { printf '%s' "$1"; }
txt() { printf "'v%s'" "$1"; }
cmp() { printf 'a ne %s' "$1"; }
col() { printf 'a as c%s' "$1"; }
row() { printf '(%s)' "$1"; }
term() { printf 'a'; }

program() {  # SHAPE N
  echo "create table t (a num, s char(8)); insert into t values (0, 'v0');"
  case $1 in
    in_numbers) echo "select a from t where a in ($(list "$2" , num));" ;;
    in_texts)   echo "select a from t where s in ($(list "$2" , txt));" ;;
    and_chain)  echo "select a from t where $(list "$2" '&' cmp);" ;;
    select_list) echo "select $(list "$2" , col) from t;" ;;
    values)     echo "insert into t (a) values $(list "$2" , row);" ;;
    sum_chain)  echo "select $(list "$2" + term) as s from t;" ;;
  esac
}

time_of() {  # FILE: seconds of one run
  local start end
  start=$(date +%s.%N)
  "$qensql" --noprint "$1" >/dev/null 2>"$work/log" || true
  if grep -q "^ERROR" "$work/log" && ! grep -q "nested too deeply" "$work/log"; then grep -m1 "^ERROR" "$work/log" >&2; fi
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

printf '%-12s %8s %10s %8s\n' shape items seconds ratio
for shape in in_numbers in_texts and_chain select_list values; do
  last=""
  sizes="1000 10000 100000"
  for n in $sizes; do
    program $shape $n >"$work/p.sql"
    s=$(time_of "$work/p.sql")
    ratio=$([ -n "$last" ] && echo "scale=1; $s / $last" | bc || echo "-")
    printf '%-12s %8d %10.3f %8s\n' $shape $n "$s" "$ratio"
    last=$s
  done
done
for n in 1000 1900 100000; do
  program sum_chain $n >"$work/p.sql"
  printf '%-12s %8d %10.3f %8s\n' sum_chain $n "$(time_of "$work/p.sql")" \
    "$(grep -q 'nested too deeply' "$work/log" && echo refused || echo -)"
done
