#!/usr/bin/env bash
# The differential test of implicit pass-through (ipdiff.py) against the database servers:
# servers_lib.sh starts them when needed, makes a user and a database in each and writes
# the data sources; the arguments after QENSQL go to ipdiff.py (--seeds, --cases, --dbs,
# --keep). Skipped (77) outside CI when a server cannot be had, as tests/dbms/servers.sh.
set -uo pipefail
qensql=${1:?usage: ipdiff.sh QENSQL [ipdiff.py options]}
shift
here=$(cd "$(dirname "$0")" && pwd)
. "$here/servers_lib.sh"
servers_up
QEN_IPDIFF_PASSWORD=$password python3 "$here/ipdiff.py" --qensql "$qensql" --user "$run_id" \
  --workdir "$work" "$@"
