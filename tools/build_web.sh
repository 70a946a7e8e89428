#!/usr/bin/env bash
# Builds the core for WebAssembly with Debian's emscripten (installed if
# missing) into build-web/: the page in build-web/site/, ravix-cli for Node
# as build-web/ravix-wasm.mjs. The npm packages of web/package-lock.json
# (pako, UTIF) are installed into build-web/npm/.
#   tools/build_web.sh [--single-thread]
# RAVIX_WEB_OUT: another folder than build-web; RAVIX_WEB_JOBS: parallel
# compiles; RAVIX_WEB_NO_INSTALL=1: never install, fail when emcc is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup_web.sh
if [ "${RAVIX_WEB_NO_INSTALL:-}" = 1 ]; then
  command -v emcc >/dev/null || { echo "emscripten is not installed" >&2; exit 1; }
  command -v npm >/dev/null || { echo "npm is not installed" >&2; exit 1; }
else
  ravix_setup_web
  command -v npm >/dev/null || ravix_setup_web npm
fi
threads=ON
[ "${1:-}" = "--single-thread" ] && threads=OFF
out="${RAVIX_WEB_OUT:-build-web}"
# The locked npm packages, again only when the lock changed.
npm_dir="$out/npm"
if ! cmp -s web/package-lock.json "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules" ]; then
  rm -rf "$npm_dir"
  mkdir -p "$npm_dir"
  cp web/package.json web/package-lock.json "$npm_dir/"
  (cd "$npm_dir" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund >/dev/null) ||
    { echo "the npm packages of web/package-lock.json (pako, utif) could not be installed" >&2; rm -rf "$npm_dir"; exit 1; }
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
