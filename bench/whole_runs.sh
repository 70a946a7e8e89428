#!/usr/bin/env bash
# Whole processes against libvips' own command line on a 16384 x 16384
# photograph-like picture: ravix-cli run with Blur, Erosion and a script of
# three filters (Blur, Erosion, Dilation), in and out as PGM, TIFF (deflate,
# horizontal predictor) and PNG, against the closest vips command (conv with
# the four-neighbour mask, rank; the script as three vips
# commands through .v files in /dev/shm) saving with the same encoder
# settings (vips has no cross-shaped grey erosion: its 3 x 3 minimum and
# maximum, rank, stand in); then saving alone as PNG against vips' default
# pngsave. Each row:
# the medians of RUNS runs taken in turn (ours, vips, ours, ...), wall seconds
# and peak resident memory, and the ratio of the medians.
#   bench/whole_runs.sh [BUILD_DIR] [RUNS]      (build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-3}"
cli="$(realpath "$build/cli/ravix-cli")"
command -v vips >/dev/null || { echo "vips is missing (Debian: libvips-tools)" >&2; exit 1; }
[[ -x "$cli" ]] || { echo "build ravix-cli in $build first" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/ravix-whole-XXXXXX")"
shm="$(mktemp -d /dev/shm/ravix-whole-XXXXXX)"
trap 'rm -rf "$work" "$shm"' EXIT

# A photograph's statistics: a sample enlarged smoothly, with grain.
"$build/tools/make_samples" "$work" >/dev/null 2>&1 || true
sample="$work/PORTRAIT.VGA"
[[ -f "$sample" ]] || sample="$(ls samples/PORTRAIT.VGA)"
vips rawload "$sample" "$work/p.v" 320 200 1
vips resize "$work/p.v" "$work/big.v" 51.2 --vscale 81.92 --kernel cubic
vips gaussnoise "$work/noise.v" 16384 16384 --sigma 6 --mean 0 --seed 1
vips add "$work/big.v" "$work/noise.v" "$work/sum.v"
vips cast "$work/sum.v" "$work/in.pgm" uchar
rm -f "$work"/*.v
vips tiffsave "$work/in.pgm" "$work/in.tif" --compression deflate --predictor horizontal --strip
vips pngsave "$work/in.pgm" "$work/in.png" --compression 6 --filter all --strip
printf '3 3 4 0\n0 1 0\n1 0 1\n0 1 0\n' >"$work/blur.mat"
printf '\x03\x00\x00\x00\x1c\x00\x1d\x00' >"$work/three.OMS"  # Blur, Erosion, Dilation

declare -A save=([pgm]="" [tif]="[compression=deflate,predictor=horizontal,strip]" [png]="[compression=6,filter=all,strip]")

# time_one CMD...: "wall_seconds peak_kib" of one run.
time_one() {
  /usr/bin/time -f '%e %M' -o "$work/t" "$@" >/dev/null 2>&1
  cat "$work/t"
}
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

rows=()
# row NAME OURS_CMD VIPS_CMD (each one string for bash -c)
row() {
  local name="$1" ours="$2" theirs="$3" i
  : >"$work/a"; : >"$work/b"
  bash -c "$ours" && bash -c "$theirs"  # warm the caches
  for ((i = 0; i < runs; ++i)); do
    time_one bash -c "$ours" >>"$work/a"
    time_one bash -c "$theirs" >>"$work/b"
  done
  local aw am bw bm
  aw=$(cut -d' ' -f1 "$work/a" | median); am=$(cut -d' ' -f2 "$work/a" | median)
  bw=$(cut -d' ' -f1 "$work/b" | median); bm=$(cut -d' ' -f2 "$work/b" | median)
  rows+=("$(awk -v n="$name" -v aw="$aw" -v am="$am" -v bw="$bw" -v bm="$bm" \
    'BEGIN { printf "%-22s %9.2f %9.2f %7.2f %10.0f %10.0f %7.2f", n, aw, bw, aw / bw, am / 1024, bm / 1024, am / bm }')")
  echo "${rows[-1]}" >&2
}

for k in pgm tif png; do
  in="$work/in.$k" out="$shm/out.$k" s="${save[$k]}"
  row "Blur $k" "'$cli' run '$in' -o '$out' --filter Blur" \
    "vips conv '$in' '$out$s' '$work/blur.mat' --precision integer"
  row "Erosion $k" "'$cli' run '$in' -o '$out' --filter Erosion" \
    "vips rank '$in' '$out$s' 3 3 0"
  row "three filters $k" "'$cli' run '$in' -o '$out' --script '$work/three.OMS'" \
    "vips conv '$in' '$shm/a.v' '$work/blur.mat' --precision integer && vips rank '$shm/a.v' '$shm/b.v' 3 3 0 && vips rank '$shm/b.v' '$out$s' 3 3 8 && rm -f '$shm/a.v' '$shm/b.v'"
done
row "save as PNG" "'$cli' run '$work/in.pgm' -o '$shm/out.png' --filter RegionGrow" \
  "vips pngsave '$work/in.pgm' '$shm/out.png'"
ours_png=$("$cli" run "$work/in.pgm" -o "$shm/o.png" --filter RegionGrow && stat -c %s "$shm/o.png")
vips pngsave "$work/in.pgm" "$shm/v.png" && vips_png=$(stat -c %s "$shm/v.png")

echo "16384 x 16384, $runs runs each, $(nproc) cores, load: $(uptime | sed 's/.*load/load/')"
printf '%-22s %9s %9s %7s %10s %10s %7s\n' "run" "ours s" "vips s" "ratio" "ours MiB" "vips MiB" "ratio"
printf '%s\n' "${rows[@]}"
echo "PNG file: ours $ours_png bytes, vips pngsave (defaults) $vips_png bytes"
