#!/usr/bin/env bash
# Builds the core for WebAssembly with Debian's emscripten (installed if
# missing) into build-web/: the page in build-web/site/, ravix-cli for Node
# as build-web/ravix-wasm.mjs. The npm packages of web/package-lock.json
# (pako, UTIF) are installed into build-web/npm/.
#   tools/build_web.sh [--single-thread]
# RAVIX_WEB_OUT: another folder than build-web; RAVIX_WEB_JOBS: parallel
# compiles; RAVIX_WEB_NO_INSTALL=1: never install, fail when emcc is missing.
# Exit status 77 (and nothing left built) where npm or its packages cannot
# be had: the web tests skip then.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup_web.sh
out="${RAVIX_WEB_OUT:-build-web}"
no_npm() {
  echo "SKIP: $1; the WebAssembly build needs pako and utif from npm (web/package-lock.json)" >&2
  rm -rf "$out/site" "$out"/ravix-wasm*
  exit 77
}
if [ "${RAVIX_WEB_NO_INSTALL:-}" = 1 ]; then
  command -v emcc >/dev/null || { echo "emscripten is not installed" >&2; exit 1; }
else
  ravix_setup_web
  ravix_setup_npm || true
fi
command -v npm >/dev/null || no_npm "npm is not installed"
threads=ON
[ "${1:-}" = "--single-thread" ] && threads=OFF
# The locked npm packages, again only when the lock changed.
npm_dir="$out/npm"
if ! cmp -s web/package-lock.json "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules" ]; then
  rm -rf "$npm_dir"
  mkdir -p "$npm_dir"
  cp web/package.json web/package-lock.json "$npm_dir/"
  (cd "$npm_dir" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund >/dev/null) ||
    { rm -rf "$npm_dir"; no_npm "the npm packages could not be installed"; }
fi
modules="$(cd "$npm_dir/node_modules" && pwd)"
pako="$modules/pako/dist/pako_deflate.min.js"
if [ ! -f "$out/obj/CMakeCache.txt" ] || ! grep -q "RAVIX_WEB_THREADS:BOOL=$threads" "$out/obj/CMakeCache.txt" ||
   ! grep -qxF "RAVIX_PAKO_JS:FILEPATH=$pako" "$out/obj/CMakeCache.txt"; then
  emcmake cmake -S web -B "$out/obj" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVIX_WEB_THREADS=$threads \
    -DRAVIX_PAKO_JS="$pako" >/dev/null
fi
cmake --build "$out/obj" -j"${RAVIX_WEB_JOBS:-$(nproc)}"

cp web/node/ravix-wasm.mjs "$out/obj"/ravix-wasm*.js "$out/"
rm -rf "$out/site.new"
mkdir -p "$out/site.new"
cp web/site/* "$out/site.new/"
# The page's TIFF decoder and the inflate it calls.
cp "$modules/utif/UTIF.js" "$modules/pako/dist/pako_inflate.min.js" "$out/site.new/"
cp "$out/obj"/ravix-web*.js "$out/obj"/ravix-web*.wasm "$out/site.new/"
[ -f "$out/obj/ravix-web-mt.worker.js" ] && cp "$out/obj/ravix-web-mt.worker.js" "$out/site.new/"
cp samples/GRAY2.PAL "$out/site.new/"
if [ "$threads" = ON ]; then echo '{"threads": true}'; else echo '{"threads": false}'; fi >"$out/site.new/build.json"
mkdir -p "$out/site.new/samples"
cp samples/*.VGA "$out/site.new/samples/"
rm -rf "$out/site"
mv "$out/site.new" "$out/site"
echo "Built $out/site/ and $out/ravix-wasm.mjs"
