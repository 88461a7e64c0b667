# Helpers of the library-store scripts (sourced): a scratch folder removed at exit, the
# SQL that builds numbered rows in WORK, checks on a run's log, and the mounts of small or
# read-only file systems that only root can make.
work=$(mktemp -d)
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# SQL making WORK.DIGITS (0..9) and WORK.NAME with 10^POWER rows: ID 0.. and a PAD of
# PAD characters (200 unless given), so that the rows take room in a library.
numbered_rows_sql() {
  local name=$1 power=$2 pad=${3:-200} i from="" id=""
  echo "create table digits (x num);"
  echo "insert into digits values (0) values (1) values (2) values (3) values (4) values (5) values (6) values (7) values (8) values (9);"
  for ((i = 0; i < power; i++)); do
    from+="${from:+, }digits d$i"
    id+="${id:+ + }d$i.x * 1e$i"
  done
  echo "create table $name as select $id as id, 'pad' as pad length=$pad from $from;"
}

# The log must (expect_log) or must not (refuse_log) hold a line with this text.
expect_log() { grep -qF -- "$2" "$1" || fail "$3: the log lacks: $2"; }
refuse_log() { ! grep -qF -- "$2" "$1" || fail "$3: the log holds: $2"; }

# A tmpfs of SIZE at DIR (made); false when this process cannot mount.
mount_tmpfs() {
  mkdir -p "$2"
  [ "$(id -u)" -eq 0 ] || return 1
  mount -t tmpfs -o "size=$1" tmpfs "$2" 2>/dev/null || return 1
  mounts+=("$2")
}
