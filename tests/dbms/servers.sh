#!/usr/bin/env bash
# The pass-through tests against real database servers (servers_lib.sh starts them, makes
# a user and a database in each and writes the odbc.ini): runs every program of
# tests/dbms/cases against each data source and compares the listing and the log with
# the expected files.
#
#   tests/dbms/servers.sh QENSQL              run the cases
#   QEN_REFRESH=1 tests/dbms/servers.sh ...   write the expected files instead
#
# A case NAME.sql runs once per database with the macro variable DB set to the data
# source (PG, MY or LT), and is compared with NAME.DB.lst and NAME.DB.log. The library
# DBL is assigned to the same data source, and TSTYPE names its timestamp type. When a server
# cannot be started the script fails under CI=true, and otherwise says so and exits 77
# (skipped).
set -uo pipefail
qensql=${1:?usage: servers.sh QENSQL}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/servers_lib.sh"
servers_up

# The cases name the data source, user and password through macro variables; the
# password is masked wherever the log shows connection options, and the mask below
# replaces it should it ever show up in the clear.
status=0
for case in "$here"/cases/*.sql; do
  name=$(basename "$case" .sql)
  for db in PG MY LT; do
    dsn=qen_$(echo "$db" | tr 'A-Z' 'a-z')
    tstype=timestamp
    [ "$db" = MY ] && tstype=datetime
    rm -f "$work/lt.db"
    # The SQLite driver leaks what it reads of a data source's settings when it connects
    # through a DSN, and the driver manager has unloaded it before the leak check runs, so
    # its leaks cannot be told from ours by name: leak checking is off for that source
    # only (the same connection code runs with it on against the two servers).
    leaks=1
    [ "$db" = LT ] && leaks=0
    # A case may name host options of its own on a first line "/* options: ... */".
    read -r -a options < <(sed -n '1s/^\/\* options: \(.*\) \*\/$/\1/p' "$case")
    (cd "$work" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=$leaks" "$qensql" "${options[@]}" --no-syntax-check --set DB=$db --set DSN=$dsn --set USER=$run_id \
      --set PASSWORD="$password" \
      --set TSTYPE=$tstype --lib "dbl=odbc:DSN=$dsn;UID=$run_id;PWD=$password" "$case" >"$work/out.lst" 2>"$work/out.log")
    echo "exit status $?" >>"$work/out.log"
    for kind in lst log; do
      sed -e "s/$password/@PASSWORD-IN-THE-CLEAR@/g" -e "s/$run_id/@RUN@/g" \
        -e 's/[0-9]\{2\}:[0-9]\{2\}:[0-9]\{2\}/HH:MM:SS/g' \
        -e 's/\[ma-[0-9.]*\]/[MariaDB driver]/g' -e 's/\[[0-9.]*-MariaDB[^]]*\]/[MariaDB server]/g' \
        "$work/out.$kind" >"$work/got.$kind"
      expected=$here/cases/$name.$db.$kind
      if [ "${QEN_REFRESH:-}" = "1" ]; then
        cp "$work/got.$kind" "$expected"
      elif ! diff -u "$expected" "$work/got.$kind"; then
        echo "servers.sh: $name on $db: the $kind differs" >&2
        status=1
      fi
    done
    if grep -q "@PASSWORD-IN-THE-CLEAR@" "$work/got.log" "$work/got.lst"; then
      echo "servers.sh: $name on $db: the password shows in the clear" >&2
      status=1
    fi
  done
done
[ "${QEN_REFRESH:-}" = "1" ] && echo "servers.sh: expected files written" >&2
exit $status
