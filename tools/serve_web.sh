#!/usr/bin/env bash
# Builds the page and serves it on 127.0.0.1 (default port 8035) with the
# headers that let it use threads (cross-origin isolation).
#   tools/serve_web.sh [PORT]      RAVIX_WEB_NO_BUILD=1: serve what is built
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8035}"
[ "${RAVIX_WEB_NO_BUILD:-}" = 1 ] || tools/build_web.sh
exec python3 tools/serve_web.py "${RAVIX_WEB_OUT:-build-web}/site" "$port"
