#!/bin/sh
# The 64-bit-significand roundings: natively against the x87's own long
# double, and the WebAssembly build's emulation giving the same digest.
#   check_rounding.sh NATIVE_CHECK WASM_CHECK.js [BUILT]
# Skips (77) where BUILT is missing: web_build left the build out.
set -e
if [ -n "${3:-}" ] && [ ! -e "$3" ]; then echo "SKIP: the WebAssembly build was left out (see the test web_build)"; exit 77; fi
native=$("$1")
echo "native: $native"
wasm=$(node "$2")
echo "wasm:   $wasm"
[ "$(echo "$native" | grep digest)" = "$(echo "$wasm" | grep digest)" ] || { echo "the digests differ"; exit 1; }
echo "$wasm" | grep -q "^mismatches 0$"
