#!/usr/bin/env bash
# Runs one SQL test program and compares its listing and log with the expected files.
# Options for a case go on its first line:  -- qensql: --loop-limit 10 ...
# QEN_REFRESH=1 writes the expected files instead of comparing.
set -uo pipefail
qensql=$1
case=$2
dir=$(dirname "$case")
name=$(basename "$case" .sql)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

opts=$(head -n 1 "$case" | sed -n 's/^-- qensql: //p')
# Libraries named on the options line as DIR are made fresh for every run.
opts=${opts//@TMP@/$work}
(cd "$work" && eval "\"$qensql\" $opts \"$case\"" >"$work/out.lst" 2>"$work/out.log")
echo "exit status $?" >>"$work/out.log"

mask() {
  sed -E \
    -e "s#$work#@TMP@#g" \
    -e 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g' \
    -e 's/[0-9]+\.[0-9]+ seconds/N.NN seconds/g' \
    -e 's/\b[0-9]{2}[A-Z]{3}[0-9]{4}\b/DDMONYYYY/g' \
    -e 's/\b(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), [A-Z][a-z]+ [0-9]{1,2}, [0-9]{4}\b/DAY, MONTH D, YYYY/g' \
    "$1"
}
mask "$work/out.lst" >"$work/got.lst"
mask "$work/out.log" >"$work/got.log"

if [ "${QEN_REFRESH:-}" = "1" ]; then
  cp "$work/got.lst" "$dir/$name.lst"
  cp "$work/got.log" "$dir/$name.log"
  echo "refreshed $name"
  exit 0
fi
status=0
diff -u "$dir/$name.lst" "$work/got.lst" || status=1
diff -u "$dir/$name.log" "$work/got.log" || status=1
exit $status
