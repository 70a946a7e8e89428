#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses the library from there
# as a user would: examples/cpp is configured and built against the
# installed copy, once through its CMake package and once through
# pkg-config, and run; its picture must be ravix-cli's, byte for byte, its
# statistics those ravix-cli info --stats gives for that picture, and the
# formats module it loads the one installed beside the library. The
# installed library exports only the public API, under its SONAME.
# FLAGS (may be empty) are the sanitizer flags the build was made with,
# which a program using its library needs as well.
#   tests/check_library_install.sh BUILD_DIR SOURCE_DIR [FLAGS]
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
flags="${3:-}"
fail() { echo "check_library_install: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

library=$(find "$prefix" -name libravix.so.2 -print -quit)
[ -n "$library" ] || fail "no libravix.so.2 installed"
libdir=$(dirname "$library")
readelf -d "$library" | grep -q 'Library soname: \[libravix.so.2\]' || fail "libravix.so.2 has another SONAME"
exports=$(nm -D --defined-only "$library" | c++filt | cut -d' ' -f3- | sed 's/@@RAVIX_2$//' | sort -u)
others=$(grep -v -E '^((typeinfo( name)? for |vtable for )?ravix::api::|RAVIX_2$)' <<<"$exports" || true)
[ -z "$others" ] || fail "libravix exports more than the public API: $others"
echo "libravix exports $(grep -c . <<<"$exports") names"

# Each installed header stands alone in C++17.
for header in "$prefix"/include/ravix/*.h; do
  echo "#include <ravix/$(basename "$header")>" | ${CXX:-c++} -std=c++17 -Wall -Wextra -Werror -I"$prefix/include" -x c++ -fsyntax-only - \
    || fail "$(basename "$header") does not compile on its own"
done

input="$source/samples/PORTRAIT.VGA"
"$prefix/bin/ravix-cli" run "$input" -o "$work/expected.png" --filter Gaußfilter --times 3
expected=$("$prefix/bin/ravix-cli" info --stats "$work/expected.png" | awk -F'\t' \
  '{ printf "%s x %s: min %s, max %s, mean %s, standard deviation %s, median %s, mode %s\n", $3, $4, $5, $6, $7, $9, $10, $11 }')

for how in package pkg-config; do
  if [ "$how" = package ]; then
    configure=(-DCMAKE_PREFIX_PATH="$prefix")
  else
    configure=(-DRAVIX_EXAMPLE_PKG_CONFIG=ON)
  fi
  PKG_CONFIG_PATH="$libdir/pkgconfig" cmake -S "$source/examples/cpp" -B "$work/build-$how" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" "${configure[@]}" >"$work/configure-$how.log" || { cat "$work/configure-$how.log"; fail "$how: configure"; }
  cmake --build "$work/build-$how" >"$work/build-$how.log" || { cat "$work/build-$how.log"; fail "$how: build"; }
  program="$work/build-$how/gauss_three"
  got=$("$program" "$input" "$work/$how.png") || fail "$how: the example failed"
  [ "$got" = "$expected" ] || fail "$how: the example printed '$got', expected '$expected'"
  cmp "$work/expected.png" "$work/$how.png" || fail "$how: the example's picture is not ravix-cli's"
  loads=$(LD_DEBUG=files "$program" "$input" "$work/again.png" 2>&1 >/dev/null | grep -o 'file=[^ ]*ravix-formats.so' | head -n 1)
  [ "$loads" = "file=$(realpath "$libdir")/ravix/ravix-formats.so" ] \
    || fail "$how: the example does not load the formats module beside the installed library: '$loads'"
  echo "$how: $got"
done

# Without the module the library names the one place it looked.
rm "$libdir/ravix/ravix-formats.so"
got=$("$program" "$input" "$work/none.png" 2>&1 >/dev/null) && fail "a PNG was written without the formats module"
module="$(realpath "$libdir")/ravix/ravix-formats.so"
want="gauss_three: $work/none.png: the picture library module cannot be loaded: $module: cannot open shared object file: No such file or directory"
[ "$got" = "$want" ] || fail "without the module the example said '$got', expected '$want'"
echo "check_library_install: passed"
