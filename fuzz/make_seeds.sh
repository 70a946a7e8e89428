#!/usr/bin/env bash
# Writes the seed inputs of every fuzz target into fuzz/seeds/<target>/,
# built from the sample pictures and palette in samples/, a few hand-made
# files, and small pictures of the library's kinds written by
# make_format_seeds (built with the fuzz targets in build-fuzz/). Deterministic; the pictures make them too large to keep
# in git, so run.sh makes them on each run.
set -euo pipefail
cd "$(dirname "$0")"
samples=../samples
out=seeds
rm -rf "$out"
mkdir -p "$out"/{fuzz_picture_loader,fuzz_log_reader,fuzz_palette,fuzz_script_reader,fuzz_script_runner,fuzz_picture_formats}

# Writes the bytes given as hex pairs to stdout.
bytes() { printf "$(printf '\\x%s' "$@")"; }
# An ATRE log: $1 lines of $2 characters cycling through the grey scale, ended by $3.
log_text() {
  local n="$1" len="$2" eol="$3" i line
  local chars='@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~ 0123456789?'
  for ((i = 0; i < n; i++)); do
    line="${chars:i%20}${chars}${chars}"
    printf '%s%b' "${line:0:len}" "$eol"
  done
}

# --- LOG texts (also the LOG seeds of the picture loader) ---
l="$out/fuzz_log_reader"
log_text 60 80 '\r\n' >"$l/full.log"
log_text 10 80 '\r\n' >"$l/ten_lines.log"
log_text 30 79 '\r\n' >"$l/short_79.log"
for ((i = 0; i < 30; i++)); do printf '\r\n'; log_text 1 80 '\r\n'; done >"$l/alternating.log"
log_text 5 120 '\n' >"$l/lf_only.log"
{ log_text 3 80 '\r'; printf '\x1a'; log_text 3 80 '\r\n'; } >"$l/ctrl_z.log"
printf '\r\r\n\n\r' >"$l/empty_lines.log"
# A first line of 65535 characters: its CR LF straddles a 64 KiB read boundary.
{ head -c 65535 /dev/zero | tr '\0' 'A'; printf '\r\n'; log_text 5 80 '\r\n'; } >"$l/long_first_line.log"

# --- picture loader: selector byte (0 VGA, 1 PPM, 2 LOG, 3 three name bytes) + file ---
p="$out/fuzz_picture_loader"
{ printf '\x00'; cat "$samples/GRADIENT.VGA"; } >"$p/gradient.vga"
{ printf '\x04'; cat "$samples/SHAPES.VGA"; head -c 6000 "$samples/LINES.VGA"; } >"$p/long.vga"
{ printf '\x03BIN'; head -c 63999 "$samples/TEXTURE.VGA"; } >"$p/short.bin"
# A PPM: a 14-byte header and 320 x 240 samples, some above 63.
{ printf '\x01P5 320 240 63\n'; cat "$samples/PORTRAIT.VGA"; head -c 12800 "$samples/GRADIENT.VGA"; } >"$p/portrait.ppm"
{ printf '\x05P5 320 240 63\n'; head -c 76799 "$samples/TEXTURE.VGA"; } 2>/dev/null >"$p/short.ppm"
{ printf '\x02'; cat "$l/full.log"; } >"$p/full.log"
{ printf '\x06'; cat "$l/alternating.log"; } >"$p/alternating.log"
{ printf '\x02'; cat "$l/long_first_line.log"; } >"$p/long_first_line.log"

# --- palette ---
g="$out/fuzz_palette"
cp "$samples/GRAY2.PAL" "$g/gray2.pal"
head -c 767 "$samples/GRAY2.PAL" >"$g/short.pal"
{ cat "$samples/GRAY2.PAL"; head -c 32 /dev/zero | tr '\0' '\377'; } >"$g/long_bright.pal"

# --- scripts (.OMS) ---
s="$out/fuzz_script_reader"
bytes 00 00 >"$s/empty.oms"
bytes 03 00 00 00 01 00 00 00 >"$s/blur_laplace_blur.oms"
bytes 02 00 05 00 06 00 07 00 >"$s/extra_entry.oms"
bytes 03 00 02 00 >"$s/truncated.oms"
bytes 02 00 25 00 27 00 >"$s/bad_index.oms"
bytes 01 00 25 00 >"$s/region_grow.oms"
bytes 07 >"$s/one_byte.oms"
{ bytes e9 03; for ((i = 0; i < 1001; i++)); do bytes $(printf '%02x' $((i % 39))) 00; done; } >"$s/too_long.oms"

# --- script runner: step count, four indices, picture ---
r="$out/fuzz_script_runner"
pictures=(GRADIENT SHAPES LINES PORTRAIT TEXTURE)
for ((first = 0; first < 40; first += 4)); do
  idx=()
  for ((k = first; k < first + 4; k++)); do
    i=$k; [ "$i" -eq 39 ] && i=65535
    idx+=($(printf '%02x %02x' $((i & 255)) $((i >> 8))))
  done
  pic=${pictures[$(((first / 4) % 5))]}
  { bytes 03 "${idx[@]}"; cat "$samples/$pic.VGA"; } >"$r/steps_${first}.bin"
done
# A tiny input: the repeated bytes make a striped picture.
{ bytes 03 00 00 1a 00 26 00 1f 00; printf '\x00\xff\x80'; } >"$r/stripes.bin"

# --- picture formats: PNG, TIFF, WebP, JPEG, GIF and PGM files ---
seed_maker="${RAVIX_FORMAT_SEED_MAKER:-../build-fuzz/make_format_seeds}"
if [ -x "$seed_maker" ]; then
  "$seed_maker" "$out/fuzz_picture_formats"
else
  echo "make_seeds.sh: $seed_maker is not built; fuzz_picture_formats starts without seeds" >&2
fi
