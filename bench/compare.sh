#!/usr/bin/env bash
# Our passes side by side with OpenCV on the same picture: installs
# libopencv-dev when missing (for this comparison only), builds the
# benchmarks in Release tuned for this machine and prints, after the
# benchmark output, the table of medians: filter, ours us, OpenCV us, ratio;
# then the cost of a 1000-pass Blur run against its passes and renders.
#   bench/compare.sh [repetitions] [benchmark flags...]   (5 repetitions)
# Run it on a quiet machine: the medians only hide occasional noise.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
RAVIX_PACKAGES+=(libopencv-dev)
ravix_setup
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVIX_NATIVE=ON -DRAVIX_BUILD_GUI=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target ravix_bench
reps="${1:-5}"
shift || true
echo "load: $(uptime)"
exec "$dir/bench/ravix_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true "$@"
