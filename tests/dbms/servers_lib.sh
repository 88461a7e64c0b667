# Database servers for the pass-through tests and benchmarks, sourced by them: starts
# PostgreSQL 15 and MariaDB on 127.0.0.1 when they are not running, makes a user and a
# database of its own in each with a password made for this run, and writes its own
# odbc.ini (ODBCINI) with the data sources qen_pg, qen_my and qen_lt (an SQLite file in
# the run's folder). At exit it drops what it made and stops the servers it started.
# After `servers_up`: $work (the run's folder), $run_id (user and database), $password,
# $pg_port, $my_port. A server that cannot be had fails the caller under CI=true, and
# otherwise ends it with 77 (skipped).
servers_up() {
  # Two runs on one machine take turns: one must not stop a server the other still uses.
  exec 9>"${TMPDIR:-/tmp}/qen-dbms-servers.lock"
  flock 9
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
}
