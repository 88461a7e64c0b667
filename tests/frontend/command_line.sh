#!/usr/bin/env bash
# The front end's command line: option forms, the program from standard input, --version,
# what --lib and a bad program say and how they exit, and the exit status after failed
# statements, with and without --no-error-stop. Each case: expected exit status, a text
# the combined output must hold, then the arguments (@D@ is a scratch folder).
set -uo pipefail
qensql=$1
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
cd "$dir" || exit 1

printf 'create table t (x num);\ninsert into t values (1);\nselect x from t;\n' >good.sql
printf 'create table t (x num);\nselect nosuch from t;\nselect x from t;\n' >failing.sql
printf '%%let 1a=2;\n%%put after;\n' >macro_error.sql
printf 'create table t (x num);\ninsert into t values (1) values (2) values (3);\nselect x from t;\n%%put SQLRC=&SQLRC;\n' >limited.sql
mkdir folder
touch plain_file

cases=(
  "0|qensql [options] PROGRAM.sql|--help"
  "0|--name=value|--help"
  "0|still says that one failed|--help"
  "0|qensql 0.|--version"
  "1|SQLRC=4|--loop-limit=4 limited.sql"
  "1|SQLRC=4|--loop-limit 4 limited.sql"
  "0|SQLRC=0|--loop-limit=100 limited.sql"
  "3|expected a count|--loop-limit= limited.sql"
  "3|--csv: takes no value|--csv=yes good.sql"
  "0|x|--csv good.sql"
  "3|unknown option|-q good.sql"
  "3|unknown option|--nosuch=1 good.sql"
  "2|Names not resolved|failing.sql"
  "2|Names not resolved|--no-error-stop failing.sql"
  "2|%LET needs a valid macro variable name|macro_error.sql"
  "3|the folder @D@/none cannot be reached|--lib x=@D@/none good.sql"
  "3|plain_file is not a folder|--lib x=plain_file good.sql"
  "3|no folder was given|--lib x= good.sql"
  "3|a libref is 1 to 8|--lib 1x=folder good.sql"
  "3|a libref is 1 to 8|--lib abcdefghi=folder good.sql"
  "3|expected NAME=DIR|--lib =folder good.sql"
  "3|folder is a folder, not a file|folder"
  "3|none.sql cannot be read|none.sql"
  "3|The value (masked) is not valid for option MSGLEVEL|--option MSGLEVEL=pw=hunter2 good.sql"
  "3|The value (masked) is not valid for option MISSING|--option=MISSING=token:hunter2 good.sql"
  "3|The value (masked) is not valid for option YEARCUTOFF|--option YEARCUTOFF=password good.sql"
  "3|The value x9 is not valid for option MSGLEVEL|--option MSGLEVEL=x9 good.sql"
)
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r want text args <<<"$c"
  args=${args//@D@/$dir}
  text=${text//@D@/$dir}
  # shellcheck disable=SC2086
  out=$("$qensql" $args 2>&1)
  got=$?
  if [ "$got" != "$want" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAILED: qensql $args: exit $got (want $want); output must hold \"$text\":"
    echo "$out" | sed 's/^/    /'
    status=1
  fi
done

# A read-only folder, as a user without the right to write it (root writes anywhere).
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
ro=$dir/shared
mkdir -p "$ro/lib" "$ro/tmp"
cp good.sql "$ro/"
chmod 755 "$dir" "$ro"
chmod 555 "$ro/lib"
chmod 1777 "$ro/tmp"
# Only where that user can run a program at all (the build tree may be closed to others).
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
   TMPDIR=$ro/tmp as_nobody "$qensql" "$ro/good.sql" >/dev/null 2>&1; then
  out=$(TMPDIR=$ro/tmp as_nobody "$qensql" --lib ro="$ro/lib" "$ro/good.sql" 2>&1)
  got=$?
  if [ "$got" != 3 ] || [[ "$out" != *"the folder $ro/lib is read-only"* ]]; then
    echo "FAILED: a read-only library folder: exit $got"; echo "$out" | sed 's/^/    /'; status=1
  fi
fi

# A value that looks like a secret is never echoed.
for value in pw=hunter2 password=hunter2 secret:hunter2 apikey=hunter2; do
  out=$("$qensql" --option "MSGLEVEL=$value" good.sql 2>&1)
  [[ "$out" == *hunter2* ]] && { echo "FAILED: --option MSGLEVEL=$value echoes the secret: $out"; status=1; }
done

# The program from standard input, as for a file; the run's results are the same.
out=$(printf 'create table s (k num);\ninsert into s values (7);\nselect k from s;\n' | "$qensql" - 2>&1)
got=$?
if [ "$got" != 0 ] || [[ "$out" != *"1 row was inserted into WORK.S"* ]] || [[ "$out" != *"7"* ]]; then
  echo "FAILED: qensql - : exit $got"; echo "$out" | sed 's/^/    /'; status=1
fi
out=$(printf 'select nosuch from nowhere;\n' | "$qensql" --no-error-stop - 2>&1)
got=$?
if [ "$got" != 2 ]; then echo "FAILED: a failing program on standard input exits $got (want 2)"; status=1; fi

[ $status -eq 0 ] && echo "all command-line cases passed"
exit $status
