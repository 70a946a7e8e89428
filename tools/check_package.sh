#!/usr/bin/env bash
# Builds the portable Debian package and tries it the way a user gets it:
# unpacked into a scratch root, its programs run from there, and ravix-cli
# once more on an emulated baseline x86-64 CPU, where an instruction beyond
# that baseline stops it.
#   tools/check_package.sh [BUILD_DIR]    (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-package}"
fail() { echo "check_package: $*" >&2; exit 1; }
source tools/setup.sh
ravix_setup

# An existing build folder (CI passes the test build) is packaged as it is,
# so long as it is portable.
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVIX_NATIVE=OFF \
    -DRAVIX_BUILD_BENCH=OFF -DRAVIX_BUILD_TESTS=OFF
fi
grep -q '^RAVIX_NATIVE:BOOL=OFF' "$dir/CMakeCache.txt" || fail "$dir is tuned for its machine; package a portable build"
cmake --build "$dir" -j"$(nproc)"
rm -f "$dir"/ravix_*.deb
(cd "$dir" && cpack -G DEB)
debs=("$dir"/ravix_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, got: ${debs[*]}"
deb="${debs[0]}"
echo "Package: $deb"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

root="$dir/package-root"
rm -rf "$root"
dpkg -x "$deb" "$root"
bin="$root/usr/bin"
data="$root/usr/share/ravix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the package carries is what the project ships.
cmp samples/GRAY2.PAL "$data/GRAY2.PAL" || fail "packaged palette differs"
"$bin/ravix-cli" list | grep -q $'^0\tBlur\t' || fail "packaged ravix-cli list"

# The hooks the tests stop ravix-cli with exist only in its test build: no
# program or library of the package knows their variables.
while IFS= read -r -d '' file; do
  if strings -a "$file" | grep 'RAVIX_TEST_' >/dev/null; then fail "$file carries a test hook"; fi
done < <(find "$root" -type f \( -perm -u+x -o -name '*.so*' \) -print0)

# No packaged program or library names the build or source folder, or any
# folder under /tmp, whether in its bytes or where it searches for libraries.
tools/check_build_paths.sh "$root" "$dir" . || fail "a packaged file names a path of the building machine"

# A filter run of the packaged program on a packaged sample gives the build
# tree's result on the project's sample.
# KesAlg and render also take the byte-table and histogram paths that are
# chosen by the CPU.
passes=(--filter Blur --filter KesAlg)
render=(--palette samples/GRAY2.PAL --display "$work/display.raw" --graph "$work/graph.raw")
"$dir/cli/ravix-cli" run samples/PORTRAIT.VGA -o "$work/reference.raw" "${passes[@]}"
"$dir/cli/ravix-cli" render samples/PORTRAIT.VGA "${render[@]}"
cat "$work/display.raw" "$work/graph.raw" >"$work/reference-render.raw"
"$bin/ravix-cli" run "$data/samples/PORTRAIT.VGA" -o "$work/packaged.raw" "${passes[@]}"
cmp "$work/reference.raw" "$work/packaged.raw" || fail "packaged ravix-cli computes differently"

# The picture library's formats come from the packaged module, found beside the program.
"$dir/cli/ravix-cli" run samples/PORTRAIT.VGA -o "$work/portrait.png"
loads=$(LD_DEBUG=files "$bin/ravix-cli" run "$work/portrait.png" -o "$work/packaged.pgm" 2>&1 >/dev/null | grep -o 'file=[^ ]*ravix-formats.so' | head -n 1)
[[ "$loads" == "file=$(realpath "$root")/"* ]] \
  || fail "packaged ravix-cli does not load its own picture library module: '$loads'"

# The C++ library comes with what building against it needs: the example
# program, built with the packaged pkg-config file, gives ravix-cli's
# picture and loads the packaged formats module beside the library.
library=$(find "$root/usr" -name libravix.so.2 -print -quit)
[ -n "$library" ] || fail "no libravix.so.2 in the package"
libdir=$(dirname "$library")
for file in "$libdir/libravix.so" "$libdir/pkgconfig/ravix.pc" "$libdir/cmake/Ravix/RavixConfig.cmake" \
  "$libdir/cmake/Ravix/RavixConfigVersion.cmake" "$root/usr/include/ravix/ravix.h"; do
  [ -e "$file" ] || fail "no ${file#"$root"} in the package"
done
read -r -a ravix_flags <<<"$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs ravix)"
g++ -std=c++17 examples/cpp/gauss_three.cpp "${ravix_flags[@]}" -Wl,-rpath,"$libdir" -o "$work/gauss_three" \
  || fail "the example does not build against the packaged library"
"$dir/cli/ravix-cli" run samples/PORTRAIT.VGA -o "$work/gauss-cli.png" --filter Gaußfilter --times 3
loads=$(LD_DEBUG=files "$work/gauss_three" samples/PORTRAIT.VGA "$work/gauss-library.png" 2>&1 >/dev/null \
  | grep -o 'file=[^ ]*ravix-formats.so' | head -n 1)
cmp "$work/gauss-cli.png" "$work/gauss-library.png" || fail "the packaged library computes differently"
[ "$loads" = "file=$(realpath "$libdir")/ravix/ravix-formats.so" ] \
  || fail "the packaged library does not load its own picture library module: '$loads'"

help=$(QT_QPA_PLATFORM=offscreen "$bin/ravix" --help 2>/dev/null) || fail "ravix --help failed"
grep -q -- "--version" <<<"$help" || fail "ravix --help lists no --version: $help"

# The portable build must not need more than the baseline CPU.
qemu-x86_64 -cpu qemu64 "$bin/ravix-cli" run "$data/samples/PORTRAIT.VGA" -o "$work/qemu.raw" "${passes[@]}" \
  || fail "packaged ravix-cli fails on a baseline x86-64 CPU"
cmp "$work/reference.raw" "$work/qemu.raw" || fail "packaged ravix-cli computes differently on a baseline CPU"
qemu-x86_64 -cpu qemu64 "$bin/ravix-cli" render "$data/samples/PORTRAIT.VGA" "${render[@]}" \
  || fail "packaged ravix-cli render fails on a baseline x86-64 CPU"
cat "$work/display.raw" "$work/graph.raw" | cmp "$work/reference-render.raw" - \
  || fail "packaged ravix-cli renders differently on a baseline CPU"

# Both programs answer --version, and ravix-cli --help feeds its man page.
expected=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
for program in ravix ravix-cli; do
  version=$(QT_QPA_PLATFORM=offscreen "$bin/$program" --version 2>/dev/null) || fail "$program --version failed"
  [[ "$version" =~ (^|[^0-9.])"$expected"$ ]] || fail "$program --version says '$version', expected $expected"
done
contents=$(dpkg-deb -c "$deb")
for page in ravix ravix-cli; do
  grep -q "usr/share/man/man1/$page.1.gz" <<<"$contents" || fail "no man page $page.1.gz in the package"
done
# lintian finds nothing wrong with the man pages (the package is a CPack
# one, not a Debian source package: its other findings are not ours to judge here).
if command -v lintian >/dev/null; then
  findings=$(lintian --tag-display-limit 0 --display-info "$deb" 2>&1 || true)
  man_findings=$(grep -E '^[EWI]: ' <<<"$findings" | grep -i -E 'man(ual)?-?page|whatis|groff|usr/share/man' || true)
  [ -z "$man_findings" ] || fail "lintian on the man pages: $man_findings"
else
  fail "lintian is not installed"
fi
echo "check_package: $deb passed"
