#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while.
#   fuzz/run.sh [seconds]   (default 60 per target)
# Findings (crashing, leaking or hanging inputs) go to fuzz/findings/; the
# script exits non-zero when any target found something. The growing corpus
# and the logs stay in fuzz/out/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
targets=(fuzz_picture_loader fuzz_log_reader fuzz_palette fuzz_script_reader fuzz_script_runner fuzz_picture_formats)
declare -A max_len=(
  [fuzz_picture_loader]=80000   # a PPM of 76814 bytes and more, plus the name byte(s)
  [fuzz_log_reader]=140000      # lines across the reader's 64 KiB buffer
  [fuzz_palette]=1024
  [fuzz_script_reader]=4096     # more than 1000 steps
  [fuzz_script_runner]=64009    # header and a whole picture
  [fuzz_picture_formats]=65536  # small pictures; a larger one only repeats the decoders' loops
)

missing=()
for p in clang libclang-rt-14-dev cmake ninja-build libvips-dev libgif-dev libpng-dev libjpeg-dev libtiff-dev libexif-dev zlib1g-dev pkg-config libtbb-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja
fi
cmake --build build-fuzz -j"$(nproc)"

fuzz/make_seeds.sh
mkdir -p fuzz/findings fuzz/out/logs
# The readers' scratch files live in a directory of this run, removed at the
# end; in memory where possible, since every input is written to a file.
scratch="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

status=0
summary=()
for t in "${targets[@]}"; do
  corpus="fuzz/out/corpus/$t"
  mkdir -p "$corpus"
  log="fuzz/out/logs/$t.log"
  before=$(find fuzz/findings -name "$t-*" | wc -l)
  echo "== $t (${seconds}s)"
  rc=0
  TMPDIR="$scratch" UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${max_len[$t]}" -print_final_stats=1 \
    -artifact_prefix="fuzz/findings/$t-" "$corpus" "fuzz/seeds/$t" >"$log" 2>&1 || rc=$?
  after=$(find fuzz/findings -name "$t-*" | wc -l)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$rc" -ne 0 ] || [ "$after" -gt "$before" ]; then
    status=1
    summary+=("$t: FOUND SOMETHING after ${execs:-?} executions (exit $rc), see $log")
    grep -E "ERROR|FUZZ CHECK|SUMMARY|uncaught|runtime error|Test unit written" "$log" | head -10 || true
  else
    summary+=("$t: ${execs:-?} executions, nothing found")
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit "$status"
