#!/usr/bin/env bash
# One entry for every chore: install what is missing, build, run the example, run the tests.
#   scripts/qen.sh run                 install, build, run examples/hello.sql
#   scripts/qen.sh test [--sanitize]   install, build, run every test (ASan+UBSan build with --sanitize)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:-test}
shift || true
sanitize=0
for a in "$@"; do
  case "$a" in
    --sanitize) sanitize=1 ;;
    *) echo "qen.sh: unknown option $a" >&2; exit 2 ;;
  esac
done

# libbenchmark-dev and libsqlite3-dev serve only the bench_dataset benchmark; python3 and
# sqlite3 run the differential test against SQLite (tests/difftest); clang-14 (with its
# libFuzzer runtime) only scripts/fuzz.sh. unixODBC and the three ODBC drivers serve the
# pass-through; the PostgreSQL and MariaDB servers only its tests (tests/dbms/servers.sh).
packages=(cmake g++ make libgtest-dev liblmdb-dev libbenchmark-dev libsqlite3-dev python3 sqlite3 clang-14 libclang-rt-14-dev
          unixodbc unixodbc-dev odbcinst odbc-postgresql odbc-mariadb libsqliteodbc mariadb-server mariadb-client
          postgresql-15)
install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "qen.sh: installing ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build() {
  local dir=$here/build
  local extra=()
  if [ $sanitize -eq 1 ]; then
    dir=$here/build-asan
    extra+=(-DQEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  fi
  [ "${CI:-}" = "true" ] && extra+=(-DQEN_WERROR=ON)
  cmake -S "$here" -B "$dir" "${extra[@]}" >/dev/null
  cmake --build "$dir" -j"${QEN_JOBS:-$(nproc)}" >/dev/null 2>"$dir.build.log" || { cat "$dir.build.log" >&2; exit 1; }
  builddir=$dir
}

case "$cmd" in
  run)
    install_missing; build
    "$builddir/tools/qensql/qensql" "$here/examples/hello.sql"
    ;;
  test)
    install_missing; build
    cd "$builddir"
    ctest --output-on-failure -j"${QEN_JOBS:-$(nproc)}"
    ;;
  *) echo "usage: scripts/qen.sh run|test [--sanitize]" >&2; exit 2 ;;
esac
