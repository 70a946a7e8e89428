#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the workbench in samples/.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
ravix_setup
ravix_build build
cd samples
exec ../build/app/ravix "$@"
