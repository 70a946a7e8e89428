#!/usr/bin/env bash
# The WebAssembly build's passes against the native portable build on this
# machine: milliseconds per pass at 4096 x 4096, one thread and all, and the
# ratio of each wasm figure to the native one.
#   tools/bench_web.sh [NATIVE_BUILD_DIR]   (default build; builds what is missing)
set -euo pipefail
cd "$(dirname "$0")/.."
native_dir="${1:-build}"
cmake --build "$native_dir" --target web_pass_bench >/dev/null
tools/build_web.sh >/dev/null
web="${RAVIX_WEB_OUT:-build-web}/obj"
nav=web/bench/navigator.cjs
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
RAVIX_CPU=baseline "$native_dir/bench/web_pass_bench" 1 >"$tmp/n1"
RAVIX_CPU=baseline "$native_dir/bench/web_pass_bench" 0 >"$tmp/nall"
"$native_dir/bench/web_pass_bench" 1 >"$tmp/d1"
node "$web/pass_bench.js" 1 >"$tmp/w1"
node -r "./$nav" "$web/pass_bench-mt.js" 0 >"$tmp/wall"
threads=$(head -1 "$tmp/wall" | cut -d' ' -f2)
echo "ms per pass at 4096 x 4096; native: portable build (RAVIX_CPU=baseline; 'widest': the copy it picks here)"
printf "%-16s %9s %9s %7s %9s %9s %9s %7s\n" filter native-1 wasm-1 ratio widest-1 "native-$threads" "wasm-$threads" ratio
paste <(tail -n +2 "$tmp/n1") <(tail -n +2 "$tmp/w1") <(tail -n +2 "$tmp/d1") <(tail -n +2 "$tmp/nall") <(tail -n +2 "$tmp/wall") |
  awk '{ printf "%-16s %9.2f %9.2f %6.1fx %9.2f %9.2f %9.2f %6.1fx\n", $1, $2, $4, $4 / $2, $6, $8, $10, $10 / $8 }'
