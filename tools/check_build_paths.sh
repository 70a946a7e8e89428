#!/usr/bin/env bash
# Fails when an installed program or library names the folder it was built
# or its source in, or any folder under /tmp, in its bytes or its RPATH or
# RUNPATH: whoever can create that path elsewhere would choose what it loads.
#   tools/check_build_paths.sh ROOT BUILD_DIR SOURCE_DIR
set -euo pipefail
root="$1"
build=$(realpath "$2")
source=$(realpath "$3")
found=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  names=$(strings -a "$file" | grep -F -e "$build" -e "$source" -e "/tmp/" | sort -u | head -n 5 || true)
  if [ -n "$names" ]; then
    echo "check_build_paths: $file names: $names" >&2
    found=1
  fi
  paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
  for path in ${paths//:/ }; do
    case "$path" in
      '$ORIGIN'|'$ORIGIN/'*) ;;
      *) echo "check_build_paths: $file searches $path for libraries" >&2; found=1 ;;
    esac
  done
done < <(find "$root" -type f -print0)
[ "$found" = 0 ] && echo "check_build_paths: no build or /tmp path in $root"
exit "$found"
