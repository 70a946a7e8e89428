#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh             plain Release build
#   ./test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build
#   ./test.sh --tsan      ThreadSanitizer build of the runner and GUI tests
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
mode="${1:-}"
ravix_setup
# The browser build and its tests (ctest's web_*), which skip, saying so,
# where these cannot be installed.
source tools/setup_web.sh
{ ravix_setup_web "${RAVIX_WEB_PACKAGES[@]}" "${RAVIX_WEB_TEST_PACKAGES[@]}" && ravix_setup_npm; } ||
  echo "The WebAssembly packages could not be installed: the web tests will skip"
case "$mode" in
  "")
    ravix_build build
    (cd build && ctest --output-on-failure -j2) ;;
  --sanitize)
    ravix_build build-asan -DRAVIX_SANITIZE=address -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVIX_BUILD_BENCH=OFF -DRAVIX_BUILD_PYTHON=OFF
    # Sanitized programs are several times slower; a test whose processes
    # race against the clock gets a second run.
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       ctest --output-on-failure -j2 --repeat until-pass:2) ;;
  --tsan)
    ravix_build build-tsan -DRAVIX_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVIX_BUILD_BENCH=OFF -DRAVIX_BUILD_PYTHON=OFF
    # Qt is not built with ThreadSanitizer: its own locking is invisible, so
    # the allocations and frees it makes in its pooled threads would show up
    # as races. Only accesses from our instrumented code are checked.
    (cd build-tsan && TSAN_OPTIONS=halt_on_error=1:ignore_noninstrumented_modules=1 \
       ctest --output-on-failure -j2 -R 'Runner|gui_') ;;
  *)
    echo "usage: ./test.sh [--sanitize|--tsan]" >&2; exit 2 ;;
esac
