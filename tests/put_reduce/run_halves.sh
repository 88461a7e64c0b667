#!/usr/bin/env bash
# Runs checks.sql twice, with the PUT reduction off (SYS_SQLREDUCEPUT=NONE) and with it
# on for every table (ALL, SYS_SQLREDUCEPUTOBS=0), and fails unless both listings are the
# same row for row. The WHERE clauses of the reduced run, as --print-text logs them, must
# be those in checks.where (QEN_REFRESH=1 rewrites that file).
set -uo pipefail
qensql=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
formats=()
while IFS= read -r line; do
  [ -n "$line" ] && formats+=(--format "$line")
done <"$here/formats.txt"
run() {
  local mode=$1 out=$2
  (cd "$work" && "$qensql" --print-text --option YEARCUTOFF=1920 "${formats[@]}" \
    --set SYS_SQLREDUCEPUT="$mode" --set SYS_SQLREDUCEPUTOBS=0 "$here/checks.sql" >"$out.lst" 2>"$out.log")
  echo "exit $?" >>"$out.lst"
}
run NONE "$work/none"
run ALL "$work/all"
status=0
if [ "$(tail -n 1 "$work/none.lst")" != "exit 0" ]; then
  echo "run_halves: the unreduced run failed" >&2
  cat "$work/none.log" >&2
  status=1
fi
if ! diff -u "$work/none.lst" "$work/all.lst"; then
  echo "run_halves: the reduced run selected other rows than the unreduced one" >&2
  status=1
fi
grep -E '^ +where ' "$work/all.log" | sed -E 's/^ +//' >"$work/all.where"
if [ "${QEN_REFRESH:-}" = "1" ]; then
  cp "$work/all.where" "$here/checks.where"
  cp "$work/none.lst" "$here/checks.lst"
elif ! diff -u "$here/checks.where" "$work/all.where" || ! diff -u "$here/checks.lst" "$work/none.lst"; then
  echo "run_halves: the reduced WHERE clauses or the listing differ from the expected files" >&2
  status=1
fi
exit $status
