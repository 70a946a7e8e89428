#!/bin/sh
# The 64-bit-significand roundings: natively against the x87's own long
# double, and the WebAssembly build's emulation giving the same digest.
#   check_rounding.sh NATIVE_CHECK WASM_CHECK.js
set -e
native=$("$1")
echo "native: $native"
wasm=$(node "$2")
echo "wasm:   $wasm"
[ "$(echo "$native" | grep digest)" = "$(echo "$wasm" | grep digest)" ] || { echo "the digests differ"; exit 1; }
echo "$wasm" | grep -q "^mismatches 0$"
