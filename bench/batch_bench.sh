#!/usr/bin/env bash
# Pictures per second for many pictures on one machine: ravix-cli batch on
# one thread and on every core, a shell loop of ravix-cli run (over the
# first LOOP_N pictures: one process each is slow), and the Python module
# in a thread pool when build/python has it. Then batch's own cost per
# picture: an empty step list against one Blur pass.
#   bench/batch_bench.sh [BUILD_DIR]      (build; default: build)
#   COUNT=2000 LOOP_N=200 bench/batch_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cli="$build/cli/ravix-cli"
samples="$build/tools/make_samples"
count="${COUNT:-2000}"
loop_n="${LOOP_N:-100}"
[[ -x "$cli" && -x "$samples" ]] || { echo "build ravix-cli and make_samples in $build first" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ravix-batch-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seed" "$work/in"
"$samples" "$work/seed" >/dev/null
# The samples under new names, from one file per process to a few hundred:
# a first set by cp, then that set doubled with each cp -r.
seeds=("$work"/seed/*.VGA)
mkdir "$work/in/0"
for ((i = 0; i < 50 && i < count; ++i)); do cp "${seeds[i % ${#seeds[@]}]}" "$(printf '%s/in/0/p%02d.VGA' "$work" "$i")"; done
for ((k = 1; k * 50 < count; ++k)); do cp -r "$work/in/0" "$work/in/$k"; done
find "$work/in" -name '*.VGA' | sort | tail -n +$((count + 1)) | xargs -r rm
# Blur, Gaußfilter, Hex&Vex
printf '\x03\x00\x00\x00\x17\x00\x04\x00' >"$work/s.OMS"

now() { date +%s.%N; }
rows=()
peak=""
# measure NAME PICTURES COMMAND...: one row of the table.
measure() {
  local name="$1" n="$2"
  shift 2
  rm -rf "$work/out" && mkdir -p "$work/out"
  local t0 t1
  t0=$(now)
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
    peak=$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt")
  else
    "$@" >/dev/null
    peak="-"
  fi
  t1=$(now)
  rows+=("$(awk -v name="$name" -v n="$n" -v t0="$t0" -v t1="$t1" -v peak="$peak" \
    'BEGIN { s = t1 - t0; printf "%-28s %6d %9.2f %12.1f %10.3f %10s", name, n, s, n / s, 1000 * s / n, peak }')")
  echo "${rows[-1]}" >&2
}

cores=$(nproc)
measure "batch -j 1" "$count" "$cli" batch "$work/in" -o "$work/out" --recursive --script "$work/s.OMS" -j 1 --quiet
measure "batch -j $cores (all cores)" "$count" "$cli" batch "$work/in" -o "$work/out" --recursive --script "$work/s.OMS" --quiet
measure "shell loop of run" "$loop_n" bash -c '
  cli=$1 work=$2 n=$3 i=0
  for f in $(find "$work/in" -name "*.VGA" | sort | head -n "$n"); do
    "$cli" run "$f" -o "$work/out/$((i++)).VGA" --script "$work/s.OMS"
  done' loop "$cli" "$work" "$loop_n"
if PYTHONPATH="$build/python" /usr/bin/python3 -c 'import ravix' 2>/dev/null; then
  measure "python, $cores threads" "$count" env PYTHONPATH="$build/python" /usr/bin/python3 -c '
import concurrent.futures, glob, os, sys, ravix
src, out, script = sys.argv[1:4]
paths = sorted(glob.glob(os.path.join(src, "*", "*.VGA")))
# One picture on this thread first: the first array of the module, made by two
# threads at once, can deadlock (a static set up under the interpreter lock).
ravix.save(ravix.run_script(ravix.load(paths[0]), script), os.path.join(out, "warm.VGA"))
def one(item):
    i, path = item
    ravix.save(ravix.run_script(ravix.load(path), script), os.path.join(out, f"{i}.VGA"))
with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
    list(pool.map(one, enumerate(paths)))
' "$work/in" "$work/out" "$work/s.OMS"
else
  rows+=("python: no ravix module in $build/python (build the ravix_python target)")
fi
measure "batch -j 1, no steps" "$count" "$cli" batch "$work/in" -o "$work/out" --recursive -j 1 --quiet
measure "batch -j 1, one Blur" "$count" "$cli" batch "$work/in" -o "$work/out" --recursive -j 1 --quiet --filter Blur

echo "$count pictures of 320 x 200 (raw) in $work, script: Blur, Gaußfilter, Hex&Vex; $cores cores; load: $(uptime | sed 's/.*load/load/')"
printf '%-28s %6s %9s %12s %10s %10s\n' "how" "pics" "seconds" "pictures/s" "ms/pic" "peak KiB"
printf '%s\n' "${rows[@]}"
