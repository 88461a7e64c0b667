#!/usr/bin/env bash
# A library whose store runs out of room: a map too small (QEN_TEST_MAP_SIZE, always run)
# and a full disk (a small tmpfs, when this process may mount one). For each statement
# of the table below the statement fails with a text saying what is full, is undone (the
# table is as before, the note of its changes is not printed, SQLOBS is 0), the space it
# took is given back, and the library takes the next write. A library on read-only media
# (a tmpfs remounted read-only) opens for reading with a note and refuses changes.
#   full_store.sh QENSQL
set -uo pipefail
qensql=$1
source "$(dirname "$0")/storage_lib.sh"

# name | copies of WORK.HALF put in F.T before | failing statement | note that must not appear
cases=(
  "insert|0|insert into f.t select id, pad from big;|rows were inserted into F.T"
  "create as|0|create table f.c as select * from big;|Table F.C was created"
  "update|3|update f.t set pad = 'changed';|rows were updated in F.T"
)

# One case on an empty library folder LIB; KIND names the store for the messages. The
# table is made by a first run (and the store's size taken), the statement fails in a
# second one.
run_case() {
  local kind=$1 lib=$2 spec=$3 env=$4 fill name statement note i
  IFS='|' read -r name fill statement note <<<"$spec"
  local label="$kind, $name" sql=$work/case.sql log=$work/case.log
  {
    numbered_rows_sql half 4   # about 2 MB of rows
    echo "create table f.t (id num, pad char(200));"
    echo "insert into f.t values (-1, 'one');"
    for ((i = 0; i < fill; i++)); do echo "insert into f.t select id, pad from half;"; done
  } >"$sql"
  env $env "$qensql" --noprint --lib "f=$lib" "$sql" >/dev/null 2>"$log" || { fail "$label: set-up"; cat "$log" >&2; return; }
  local size0
  size0=$(stat -c %s "$lib/data.mdb")
  {
    numbered_rows_sql big 5    # about 21 MB: more than the store holds
    echo "select count(*), sum(id) into :n0, :s0 from f.t;"
    echo "%put BEFORE n=&n0 s=&s0;"
    echo "$statement"
    echo "%put FAILED SQLOBS=&SQLOBS SQLRC=&SQLRC;"
    echo "select count(*), sum(id) into :n1, :s1 from f.t;"
    echo "%put AFTER n=&n1 s=&s1;"
    echo "select count(*) into :changed from f.t where pad = 'changed';"
    echo "%put CHANGED &changed;"
    echo "insert into f.t values (-2, 'two');"
    echo "%put NEXT SQLOBS=&SQLOBS SQLRC=&SQLRC;"
  } >"$sql"
  env $env "$qensql" --noprint --no-error-stop --lib "f=$lib" "$sql" >/dev/null 2>"$log"
  local before after errors=$failures
  before=$(sed -n 's/^BEFORE //p' "$log" | tr -d ' ')
  after=$(sed -n 's/^AFTER //p' "$log" | tr -d ' ')
  [ -n "$before" ] && [ "$before" = "$after" ] || fail "$label: F.T was '$before' before and '$after' after"
  grep -q '^FAILED SQLOBS=[0-9]* SQLRC=[1-9]' "$log" || fail "$label: $(grep '^FAILED' "$log")"
  # A failed commit keeps no row: SQLOBS is 0 (a statement failing on its way keeps the
  # count of rows it had processed).
  if grep -q "^NOTE: The statement was undone: none of its changes were kept." "$log"; then
    grep -q '^FAILED SQLOBS=0 ' "$log" || fail "$label: after a failed commit: $(grep '^FAILED' "$log")"
  fi
  grep -q '^CHANGED *0$' "$log" || fail "$label: $(grep '^CHANGED' "$log")"
  grep -q '^NEXT SQLOBS=1 SQLRC=0$' "$log" || fail "$label: the next write: $(grep '^NEXT' "$log")"
  refuse_log "$log" "$note" "$label"
  if [ "$kind" = map ]; then
    expect_log "$log" "ERROR: The store's map is full: the change to library F does not fit." "$label"
  else
    expect_log "$log" "ERROR: The disk is full: the change to library F could not be written." "$label"
  fi
  grep -qE "^NOTE: (The space taken by the undone statement in library F was given back|The undone statement wrote no pages to library F)" "$log" ||
    fail "$label: no note of the space of the undone statement"
  local size1
  size1=$(stat -c %s "$lib/data.mdb")
  # The next write may take a few pages of its own.
  [ "$size1" -le $((size0 + 65536)) ] || fail "$label: the store grew from $size0 to $size1 bytes"
  [ $failures -eq $errors ] || { echo "--- log of $label:" >&2; grep -v 'WORK\.' "$log" >&2; }
}

for spec in "${cases[@]}"; do
  rm -rf "$work/map" && mkdir "$work/map"
  run_case map "$work/map" "$spec" "QEN_TEST_MAP_SIZE=8388608"
done

if mount_tmpfs 8m "$work/disk"; then
  for spec in "${cases[@]}"; do
    rm -rf "$work/disk"/*
    run_case disk "$work/disk" "$spec" ""
  done
  # Read-only media: a library made on the tmpfs, then the tmpfs remounted read-only.
  rm -rf "$work/disk"/*
  printf '%s\n' "create table f.t (id num);" "insert into f.t values (1) values (2);" >"$work/make.sql"
  "$qensql" --lib "f=$work/disk" "$work/make.sql" >/dev/null 2>&1 || fail "read-only: the library was not made"
  mount -o remount,ro "$work/disk" || fail "read-only: the tmpfs was not remounted"
  printf '%s\n' "select count(*) into :n from f.t;" "%put COUNT &n;" "insert into f.t values (3);" \
    "%put INSERT SQLOBS=&SQLOBS SQLRC=&SQLRC;" "select count(*) into :n from f.t;" "%put COUNT &n;" >"$work/ro.sql"
  "$qensql" --noprint --no-error-stop --lib "f=$work/disk" "$work/ro.sql" >/dev/null 2>"$work/ro.log"
  expect_log "$work/ro.log" "NOTE: Library F is on read-only media: it is open for reading only." "read-only"
  expect_log "$work/ro.log" "ERROR: The library is on read-only media: it can be read but not changed." "read-only"
  expect_log "$work/ro.log" "INSERT SQLOBS=0 SQLRC=8" "read-only"
  [ "$(grep -c '^COUNT *2$' "$work/ro.log")" -eq 2 ] || fail "read-only: $(grep '^COUNT' "$work/ro.log" | tr '\n' ' ')"
else
  echo "full_store: no tmpfs could be mounted (root is needed); the full-disk and read-only cases did not run"
fi

[ $failures -eq 0 ] && echo "full_store: all cases passed"
exit $((failures > 0))
