#!/usr/bin/env bash
# Statements made deep or long on purpose, each run through qensql on its own: every form
# of nesting the parser allows, at its bound, must run through every later pass and give
# its answer (so these walks are shown safe there, under the sanitizers too); one step
# past a bound is a syntax error naming the reason; no length of statement crashes.
# Usage: deep_statements.sh QENSQL
set -uo pipefail
qensql=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# rep TEXT N: TEXT written N times.
rep() { local s="" i; for ((i = 0; i < $2; i++)); do s+=$1; done; printf '%s' "$s"; }
# join SEP ITEM N: N copies of ITEM separated by SEP.
join() { printf '%s' "$2"; rep "$1$2" $(($3 - 1)); }

setup="create table t (a num, b num, c char(8)); insert into t values (1, 2, 'x');"
failures=0
# check NAME EXPECTED STATEMENT: the statement's CSV listing (header dropped) or, when
# EXPECTED starts with "ERROR:", its first error line, must equal EXPECTED.
check() {
  local name=$1 expected=$2 stmt=$3 got status
  printf '%s\n%s\n' "$setup" "$stmt" >"$work/p.sql"
  (cd "$work" && "$qensql" --csv "$work/p.sql" >"$work/out.lst" 2>"$work/out.log")
  status=$?
  if [ $status -gt 3 ] || grep -qE 'Sanitizer|runtime error' "$work/out.log"; then
    echo "FAIL $name: qensql ended with status $status (a crash or a sanitizer report)"
    grep -m3 -E 'Sanitizer|runtime error' "$work/out.log"
    failures=$((failures + 1)); return
  fi
  if [[ $expected == ERROR:* ]]; then
    got=$(grep -m1 '^ERROR:' "$work/out.log" | sed -E 's/ at line [0-9]+ column [0-9]+//')
  else
    got=$(tail -n +2 "$work/out.lst" | tr '\n' ' ' | sed 's/ $//')
    grep -q '^ERROR:' "$work/out.log" && got="$got / $(grep -m1 '^ERROR:' "$work/out.log")"
  fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL $name: expected [$expected], got [${got:0:300}]"; failures=$((failures + 1))
  fi
}

deep="ERROR: Syntax error: the statement is nested too deeply."
chain=1900   # terms of a flat chain that fits the tree-depth bound with room for its statement
levels=1000  # levels of parentheses, calls, signs and NOTs

# Parentheses, with and without an operator at each level.
check parens        "1"       "select $(rep '(' $levels)a$(rep ')' $levels) as s from t;"
check parens_op     "1001"    "select $(rep '(' $levels)a$(rep '+1)' $levels) as s from t;"
check parens_past   "$deep"   "select $(rep '(' 1300)a$(rep ')' 1300) as s from t;"
# Flat chains of every operator kind, in the select list, WHERE, ORDER BY and GROUP BY.
check sum           "$chain"  "select $(join + a $chain) as s from t;"
check product       "1"       "select $(join '*' a $chain) as s from t;"
check difference    "$((1 - chain + 1))" "select $(join - a $chain) as s from t;"
check quotient      "1"       "select $(join / a $chain) as s from t;"
check concat        "$(rep x 200)" "select $(join '||' "'x'" 200) as s from t;"
check logic_and     "1"       "select a from t where $(join ' and ' 'a = 1' $chain);"
check logic_or      "1"       "select a from t where $(join ' or ' 'a = 2' $chain) or a = 1;"
check where_sum     "1"       "select a from t where $(join + a $chain) = $chain;"
check where_calls   "1"       "select a from t where $(rep 'abs(' $levels)a$(rep ')' $levels) = 1;"
check where_cases   "1"       "select a from t where $(rep 'case when a = 1 then ' 900)a$(rep ' end' 900) = 1;"
check order_by      "1"       "select a from t order by $(join + a $chain);"
check group_by      "1,$chain" "select a, sum($(join + a $chain)) as s from t group by a;"
check chain_past    "$deep"   "select $(join + a 2500) as s from t;"
check chain_long    "$deep"   "select $(join + a 60000) as s from t;"
# Calls, signs, NOT and CASE nested to the bound.
check calls         "1"       "select $(rep 'abs(' $levels)a$(rep ')' $levels) as s from t;"
check minus         "1"       "select $(rep '- ' $levels)a as s from t;"
check nots          "1"       "select a from t where $(rep 'not ' $levels)(a = 1);"
check power         "1"       "select $(join '**' a $levels) as s from t;"
# A CASE level is two tree levels (CASE and WHEN): 900 of them fit the tree bound.
check cases         "1"       "select $(rep 'case when a = 1 then ' 900)a$(rep ' end' 900) as s from t;"
check cases_past    "$deep"   "select $(rep 'case when a = 1 then ' 1100)a$(rep ' end' 1100) as s from t;"
# Subqueries: scalar and in FROM, nested as deep as the grammar allows them.
check scalar_subq   "1"       "select $(rep '(select ' 200)a$(rep ' from t)' 200) as s from t;"
check from_subq     "1"       "select a from $(rep '(select a from ' 500)t$(rep ')' 500);"
# Data-changing statements with long chains.
check update_set    "1,$chain" "update t set b = $(join + a $chain); select a, b from t;"
check insert_values "$chain"  "delete from t; insert into t (a) values ($(join + 1 $chain)); select a from t;"
check create_as     "$chain"  "create table u as select $(join + a $chain) as s from t; select s from u;"
# A long IN list (flat: its length is no depth).
check in_list       "1"       "select a from t where a in ($(seq -s, 2 50000),1);"

if [ $failures -ne 0 ]; then
  echo "$failures deep statement case(s) failed"; exit 1
fi
echo "every deep statement case passed"
