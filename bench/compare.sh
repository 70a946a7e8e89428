#!/usr/bin/env bash
# Our passes side by side with OpenCV on the same picture, for the portable
# build (which picks its AVX2 / AVX-512 filters at start-up) and the build
# tuned for this machine: 320 x 200 and 4096 x 4096, one thread and all.
# Installs libopencv-dev and python3-matplotlib when missing (for this
# comparison only), builds both in Release, runs the paired benchmarks with
# interleaved repetitions and prints the table of medians (ours, OpenCV,
# ratio), the simplest passes against a memcpy of the picture, and two
# threads against one; the chart of the ratios goes to bench/out/ratios.png.
# Then the table of the passes that were behind OpenCV (Erosion, Dilation,
# the display words, Lighten, Darken and the histogram's counting at
# 320 x 200, 4096 and 16384 a side, one thread and all) for the portable
# build, and whole processes against vips (bench/whole_runs.sh; needs
# libvips-tools).
#   bench/compare.sh [repetitions] [benchmark flags...]   (5 repetitions)
# Run it on a quiet machine: the medians only hide occasional noise.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
RAVIX_PACKAGES+=(libopencv-dev python3-matplotlib libvips-tools)
ravix_setup
reps="${1:-5}"
shift || true
out=bench/out
mkdir -p "$out"
pairs='(Blur|Lighten|Darken|SobelMagnitude|Prewitt|Erosion|Dilation|Gaußfilter|Marr-Hildreth|Hurst Operator|LUT render|Histogram|Histogram counts)'
for build in portable native; do
  dir=build-bench-$build
  native=OFF
  [ "$build" = native ] && native=ON
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVIX_NATIVE=$native -DRAVIX_BUILD_GUI=OFF \
    -DRAVIX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target ravix_bench ravix-cli make_samples
done
echo "load: $(uptime)"
for build in portable native; do
  "build-bench-$build/bench/ravix_bench" --benchmark_filter="^((Ravix|OpenCV)/$pairs( |$|@)|Memcpy/)" \
    --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out_format=json \
    --benchmark_out="$out/$build.json" "$@" >/dev/null
  # Every pass at 4096 x 4096, one thread and all, for the speedups.
  "build-bench-$build/bench/ravix_bench" --benchmark_filter='^Ravix/.*@4096 t' \
    --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out_format=json \
    --benchmark_out="$out/$build-threads.json" "$@" >/dev/null
done
/usr/bin/python3 bench/compare_chart.py "$out"
echo
echo "portable build, the passes that were behind OpenCV: ours / OpenCV (load: $(uptime | sed 's/.*load/load/'))"
/usr/bin/python3 bench/issue_table.py "$out/portable.json"
echo
bench/whole_runs.sh build-bench-portable
