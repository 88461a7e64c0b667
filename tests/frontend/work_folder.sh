#!/usr/bin/env bash
# The temporary WORK folder: gone after a normal end, after SIGTERM and after SIGHUP
# (the process still ends by the signal); at start, WORK folders whose owner process is
# gone are swept, while folders of a live process, folders without an owner mark and
# other folders stay. Runs with its own TMPDIR.
set -uo pipefail
qensql=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TMPDIR=$tmp/t
mkdir -p "$TMPDIR"
status=0
fail() { echo "FAILED: $*"; status=1; }
work_folders() { find "$TMPDIR" -maxdepth 1 -name 'qenwork.*' | sort; }

printf 'create table t (x num);\ninsert into t values (1);\n' >"$tmp/p.sql"
"$qensql" "$tmp/p.sql" >/dev/null 2>&1 || fail "the plain program failed"
[ -z "$(work_folders)" ] || fail "WORK left behind after a normal end: $(work_folders)"

# A program read from a pipe that stays open keeps qensql waiting after WORK is made.
for sig in TERM HUP; do
  fifo=$tmp/fifo.$sig
  mkfifo "$fifo"
  "$qensql" - <"$fifo" >/dev/null 2>&1 &
  pid=$!
  exec 3>"$fifo"
  printf 'create table t (x num);\n' >&3
  # The owner mark is written once the signal handlers are in place.
  marked() { compgen -G "$TMPDIR/qenwork.*/qen.owner" >/dev/null; }
  for _ in $(seq 1 400); do
    marked && break
    sleep 0.05
  done
  marked || fail "SIG$sig: WORK was never made"
  kill -"$sig" "$pid"
  wait "$pid"
  rc=$?
  exec 3>&-
  want=$((128 + $(kill -l "$sig")))
  [ "$rc" = "$want" ] || fail "SIG$sig: exit status $rc, want $want"
  [ -z "$(work_folders)" ] || fail "SIG$sig: WORK left behind: $(work_folders)"
  rm -f "$fifo"
done

# A dead owner: a process id that has ended.
sh -c 'exit 0' &
dead=$!
wait "$dead"
mkdir "$TMPDIR/qenwork.dead01" "$TMPDIR/qenwork.live01" "$TMPDIR/qenwork.nomark" "$TMPDIR/other"
echo "qenwork $dead 1" >"$TMPDIR/qenwork.dead01/qen.owner"
touch "$TMPDIR/qenwork.dead01/data.mdb"
echo "qenwork $$ $(awk '{ sub(/.*\) /, ""); print $20 }' /proc/$$/stat)" >"$TMPDIR/qenwork.live01/qen.owner"
echo "qenwork $dead 1" >"$TMPDIR/other/qen.owner"
"$qensql" "$tmp/p.sql" >/dev/null 2>&1 || fail "the program after stale folders failed"
[ -d "$TMPDIR/qenwork.dead01" ] && fail "the folder of a dead process was not swept"
[ -d "$TMPDIR/qenwork.live01" ] || fail "the folder of a live process was swept"
[ -d "$TMPDIR/qenwork.nomark" ] || fail "a folder without an owner mark was swept"
[ -d "$TMPDIR/other" ] || fail "a folder not named as WORK was swept"
# The live owner's start time does not match: its id was reused, the folder is stale.
echo "qenwork $$ 1" >"$TMPDIR/qenwork.live01/qen.owner"
"$qensql" "$tmp/p.sql" >/dev/null 2>&1
[ -d "$TMPDIR/qenwork.live01" ] && fail "a folder whose owner id was reused was not swept"

[ $status -eq 0 ] && echo "all WORK folder cases passed"
exit $status
