#!/usr/bin/env bash
# The stored records of rows that INSERT ... SELECT and CREATE TABLE AS write from the
# produced rows of their steps (where the numeric column after a 5-byte character column
# starts at offset 8) are byte-identical to the records INSERT ... VALUES wrote: the
# library keeps records packed (a 5 bytes, n 8 bytes, b 3 bytes: 16 bytes), so no byte of
# a produced row's gap reaches a record. Compiled and interpreted expressions alike;
# checked in the library's file itself.
set -uo pipefail
qensql=$1
source "$(dirname "$0")/storage_lib.sh"
cat >"$work/rows.sql" <<'SQL'
create table p.w (a char(5), n num, b char(3));
insert into p.w values ('abcde', 1.5, 'xyz') values ('fghij', ., 'uvw');
create table p.w2 (a char(5), n num, b char(3));
insert into p.w2 select * from p.w;
insert into p.w2 select * from p.w;
create table p.w3 as select * from p.w;
update p.w3 set n = n + 1 where b = 'uvw';
SQL
# Every stored copy of a record that starts with TEXT (hex), as the hex of its 16 bytes.
records() {
  od -An -tx1 -v "$1" | tr -d ' \n' | grep -oE "$2.{22}" | sort | uniq -c
}
for mode in "" --interpret; do
  lib="$work/lib${mode:-compiled}"
  mkdir -p "$lib"
  "$qensql" $mode --lib "p=$lib" "$work/rows.sql" >"$work/out.lst" 2>"$work/out.log" || fail "run $mode: $(cat "$work/out.log")"
  # 'abcde', 1.5, 'xyz' and 'fghij', ., 'uvw' exactly, in every stored copy.
  for expected in 6162636465000000000000f83f78797a 666768696a0000000000feffff757677; do
    got=$(records "$lib/data.mdb" "${expected:0:10}" | awk '{print $2}' | sort -u)
    [ "$got" = "$expected" ] || fail "$mode: stored forms of ${expected:0:10}: $got"
  done
done
[ $failures -eq 0 ] || exit 1
echo "row moves: identical stored records"
