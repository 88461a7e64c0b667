#!/usr/bin/env bash
# Runs one SQL test program and compares its listing and log with the expected files.
# Options for a case go on its first line:  -- qensql: --loop-limit 10 ...
# QEN_REFRESH=1 writes the expected files instead of comparing.
# A third argument (--interpret) runs the case with that option added; it is compared
# with the same expected files and never refreshes them, unless the case has expected
# files of its own for that run (NAME.interpret.lst and NAME.interpret.log, for a case
# that shows where the interpreter's listing or log differs): those are compared, and
# refreshed with QEN_REFRESH=1.
# A log never states a placeholder for a message, an internal inconsistency or a raw host
# code (failed or returned); a case that is about one of them says so on a line of its own:
#   -- log-may-hold: host service failed with code
set -uo pipefail
qensql=$1
case=$2
extra=${3:-}
dir=$(dirname "$case")
name=$(basename "$case" .sql)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

opts=$(head -n 1 "$case" | sed -n 's/^-- qensql: //p')
# Libraries named on the options line as DIR are made fresh for every run.
opts=${opts//@TMP@/$work}
[ -n "$extra" ] && opts="$extra $opts"
(cd "$work" && eval "\"$qensql\" $opts \"$case\"" >"$work/out.lst" 2>"$work/out.log")
echo "exit status $?" >>"$work/out.log"

# The listing holds only result tables, whose dates are data and must be compared; the
# log also masks times and timings.
mask_listing() {
  sed -E -e "s#$work#@TMP@#g" "$1"
}
mask_log() {
  sed -E \
    -e "s#$work#@TMP@#g" \
    -e 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g' \
    -e 's/[0-9]+\.[0-9]+ seconds/N.NN seconds/g' \
    "$1"
}
mask_listing "$work/out.lst" >"$work/got.lst"
mask_log "$work/out.log" >"$work/got.log"

# Texts that show the system lost a message, and the allowance naming each.
patterns=("Message [0-9]+ of catalog" "internal inconsistency" "host service failed with code"
          "host service returned code")
allowances=("Message N of catalog" "internal inconsistency" "host service failed with code"
            "host service returned code")
check_log() {
  local bad=0 i
  for i in "${!patterns[@]}"; do
    grep -qiE -- "${patterns[$i]}" "$1" || continue
    grep -qiF -- "-- log-may-hold: ${allowances[$i]}" "$case" && continue
    echo "$name: the expected log holds \"$(grep -oiE -- "${patterns[$i]}" "$1" | head -n 1)\";" \
      "a log says what went wrong, unless the case has '-- log-may-hold: ${allowances[$i]}'" >&2
    bad=1
  done
  return $bad
}

expected=$name
[ "$extra" = "--interpret" ] && [ -f "$dir/$name.interpret.lst" ] && expected=$name.interpret
if [ "${QEN_REFRESH:-}" = "1" ] && { [ -z "$extra" ] || [ "$expected" != "$name" ]; }; then
  cp "$work/got.lst" "$dir/$expected.lst"
  cp "$work/got.log" "$dir/$expected.log"
  echo "refreshed $expected"
  check_log "$dir/$expected.log" || exit 1
  exit 0
fi
status=0
check_log "$dir/$expected.log" || status=1
diff -u "$dir/$expected.lst" "$work/got.lst" || status=1
diff -u "$dir/$expected.log" "$work/got.log" || status=1
exit $status
