#!/usr/bin/env bash
# The pass-through tests against real database servers: starts PostgreSQL 15 and MariaDB
# on 127.0.0.1 when they are not running, makes a user and a database of its own in each
# with a password made for this run, writes its own odbc.ini (ODBCINI) with one data
# source per database (SQLite too), runs every program of tests/dbms/cases against each
# data source and compares the listing and the log with the expected files, then drops
# what it made and stops the servers it started.
#
#   tests/dbms/servers.sh QENSQL              run the cases
#   QEN_REFRESH=1 tests/dbms/servers.sh ...   write the expected files instead
#
# A case NAME.sql runs once per database with the macro variable DB set to the data
# source (PG, MY or LT), and is compared with NAME.DB.lst and NAME.DB.log. When a server
# cannot be started the script fails under CI=true, and otherwise says so and exits 77
# (skipped).
set -uo pipefail
qensql=${1:?usage: servers.sh QENSQL}
# Two runs on one machine take turns: one must not stop a server the other still uses.
exec 9>"${TMPDIR:-/tmp}/qen-dbms-servers.lock"
flock 9
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
run_id=qen$$_$RANDOM
password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
started_pg=0
started_my=0
made_pg=0
made_my=0

cleanup() {
  if [ $made_pg -eq 1 ]; then
    su postgres -c "psql -X -q -c 'drop database if exists $run_id' -c 'drop role if exists $run_id'" >/dev/null 2>&1
  fi
  if [ $made_my -eq 1 ]; then
    mariadb -e "drop database if exists $run_id; drop user if exists '$run_id'@'127.0.0.1';" >/dev/null 2>&1
  fi
  [ $started_pg -eq 1 ] && pg_ctlcluster 15 main stop >/dev/null 2>&1
  [ $started_my -eq 1 ] && service mariadb stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

unavailable() {
  echo "servers.sh: $*" >&2
  if [ "${CI:-}" = "true" ]; then
    echo "servers.sh: FAILED: the pass-through tests need the database servers" >&2
    exit 1
  fi
  echo "servers.sh: the pass-through tests against the servers are skipped" >&2
  exit 77
}

[ "$(id -u)" -eq 0 ] || unavailable "starting the servers needs root"
command -v pg_ctlcluster >/dev/null || unavailable "PostgreSQL 15 is not installed"
command -v mariadb >/dev/null || unavailable "MariaDB is not installed"

# PostgreSQL: running already, or started here.
if ! pg_lsclusters -h 2>/dev/null | awk '$1 == 15 && $2 == "main" {print $4}' | grep -q online; then
  pg_ctlcluster 15 main start >"$work/pg.out" 2>&1 || unavailable "PostgreSQL did not start: $(cat "$work/pg.out")"
  started_pg=1
fi
pg_port=$(pg_lsclusters -h | awk '$1 == 15 && $2 == "main" {print $3}')
for _ in $(seq 1 30); do
  su postgres -c "psql -X -q -c 'select 1'" >/dev/null 2>&1 && break
  sleep 1
done
su postgres -c "psql -X -q -v ON_ERROR_STOP=1 -c \"create role $run_id login password '$password'\" \
  -c 'create database $run_id owner $run_id'" >"$work/pg.out" 2>&1 ||
  unavailable "PostgreSQL: no test user: $(cat "$work/pg.out")"
made_pg=1

# MariaDB: running already, or started here.
if ! mariadb -e "select 1" >/dev/null 2>&1; then
  service mariadb start >"$work/my.out" 2>&1 || unavailable "MariaDB did not start: $(cat "$work/my.out")"
  started_my=1
  for _ in $(seq 1 30); do
    mariadb -e "select 1" >/dev/null 2>&1 && break
    sleep 1
  done
fi
my_port=$(mariadb -N -e "select @@port" 2>/dev/null)
mariadb -e "create database $run_id; create user '$run_id'@'127.0.0.1' identified by '$password';
  grant all on $run_id.* to '$run_id'@'127.0.0.1';" >"$work/my.out" 2>&1 ||
  unavailable "MariaDB: no test user: $(cat "$work/my.out")"
made_my=1

export ODBCINI=$work/odbc.ini
cat >"$ODBCINI" <<EOF
[qen_pg]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$pg_port
Database=$run_id
[qen_my]
Driver=MariaDB Unicode
Server=127.0.0.1
Port=$my_port
Database=$run_id
[qen_lt]
Driver=SQLite3
Database=$work/lt.db
EOF

# The cases name the data source, user and password through macro variables; the
# password is masked wherever the log shows connection options, and the mask below
# replaces it should it ever show up in the clear.
status=0
for case in "$here"/cases/*.sql; do
  name=$(basename "$case" .sql)
  for db in PG MY LT; do
    dsn=qen_$(echo "$db" | tr 'A-Z' 'a-z')
    rm -f "$work/lt.db"
    (cd "$work" && "$qensql" --no-syntax-check --set DB=$db --set DSN=$dsn --set USER=$run_id \
      --set PASSWORD="$password" "$case" >"$work/out.lst" 2>"$work/out.log")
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
