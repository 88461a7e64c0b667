#!/usr/bin/env bash
# The modules meet only through the host's vector, and the source tree says so: a file of
# one module includes only its own module's folders and the shared ones (records/, the
# vector's slot lists in host/abi/, runtime/); the host and the front end include no
# module's folders; records/ and runtime/ include only shared folders. Each include that
# breaks this is named with its file. Tests and benchmarks may include anything.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

# The group of a folder: the module it builds into, host, or shared.
group_of() {
  case "$1" in
    records/*|host/abi/*|runtime/*) echo shared ;;
    driver/*|operators/*) echo qensqx ;;
    semantic/*|planner/*|pushdown/*) echo qensqlp ;;
    ddl/*|dbmstext/*) echo qensqlu ;;
    viewengine/*) echo qenesql ;;
    host/*|tools/*) echo host ;;
    *) echo other ;;
  esac
}

status=0
while IFS= read -r file; do
  from=$(group_of "$file")
  [ "$from" = other ] && continue
  while IFS= read -r inc; do
    to=$(group_of "$inc")
    case "$to" in
      shared|other) continue ;;
    esac
    [ "$to" = "$from" ] && [ "$from" != shared ] && continue
    echo "$file includes \"$inc\" ($from may not include $to headers)"
    status=1
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(find records runtime driver operators semantic planner pushdown ddl dbmstext viewengine host tools \
           -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
[ $status -eq 0 ] && echo "include boundaries hold"
exit $status
