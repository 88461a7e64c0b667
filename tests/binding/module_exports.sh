#!/usr/bin/env bash
# Each module exports exactly its three entries and needs no other module at load time.
set -u
dir=$1
status=0
check() {
  local file=$dir/lib$1.so; shift
  local got want
  got=$(nm -D --defined-only "$file" | awk '{print $3}' | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "$file exports: $got (expected: $want)"
    status=1
  fi
  if readelf -d "$file" | grep NEEDED | grep -q 'libqen'; then
    echo "$file needs another module:"; readelf -d "$file" | grep NEEDED
    status=1
  fi
}
check qensqx qensqx_connect qensqx sqxd
check qensqlp qensqlp_connect qensqlp sqlpd
check qensqlu qensqlu_connect qensqlu sqlud
check qenesql qenesql_connect qenesql
exit $status
