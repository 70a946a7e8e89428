#!/bin/sh
# Makes the filter gallery: OUTDIR/filters.md and its pictures in
# OUTDIR/gallery/, every filter applied by ravix-cli to a photograph-like scene
# and to one sample. The texts come from the catalogue through ravix-cli, so
# the page says what `ravix-cli describe` says.
# Usage: tools/make_gallery.sh RAVIX_CLI MAKE_SCENE SAMPLES_DIR OUTDIR
# (cmake --build build --target gallery writes docs/; a test regenerates it
# into a temporary folder and compares.)
set -eu
[ $# -eq 4 ] || { echo "usage: make_gallery.sh RAVIX_CLI MAKE_SCENE SAMPLES_DIR OUTDIR" >&2; exit 2; }
cli=$1 make_scene=$2 samples=$3 out=$4

# Filters whose single pass is hard to see are shown after ten passes too.
ten_times=" 0 5 6 23 28 29 34 35 "
sample=SHAPES.VGA
# Same words on every machine: the order of sort and the case of letters.
LC_ALL=C
export LC_ALL

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/gallery"
rm -f "$out"/gallery/*.png

"$make_scene" "$work/scene.raw"
cp "$samples/$sample" "$work/sample.raw"
"$cli" run "$work/scene.raw" -o "$out/gallery/scene.png"
"$cli" run "$work/sample.raw" -o "$out/gallery/sample.png"
"$cli" list --long > "$work/list"

# One filter's heading, texts and pictures.
filter_section() {
    index=$1
    "$cli" describe "$index" > "$work/describe"
    name_line=$(sed -n 1p "$work/describe")
    printf '### %s\n\n' "$index ${name_line% (filter *}"
    printf '**%s**\n\n' "$(sed -n 2p "$work/describe")"
    printf '%s\n\n' "$(sed -n 3p "$work/describe")"
    printf '%s\n\n' "$(sed -n '5,$p' "$work/describe" | tr '\n' ' ' | sed 's/ $//')"
    printf '_%s_\n\n' "$(echo "$name_line" | sed 's/^.* (filter [0-9]*; \(.*\))$/\1/')"
    if [ "$index" = 37 ]; then
        return  # RegionGrow runs nothing: no pictures
    fi
    stem=$(printf '%02d' "$index")
    many=
    case "$ten_times" in *" $index "*) many=yes ;; esac
    printf '| input | once |'
    [ -z "$many" ] || printf ' ten times |'
    printf '\n|:---:|:---:|'
    [ -z "$many" ] || printf ':---:|'
    printf '\n'
    # Both pictures in one batch: half the program starts of one run each.
    rm -rf "$work/once" "$work/ten"
    "$cli" batch "$work/scene.raw" "$work/sample.raw" -o "$work/once" --format png --quiet --filter "$index"
    [ -z "$many" ] ||
        "$cli" batch "$work/scene.raw" "$work/sample.raw" -o "$work/ten" --format png --quiet --filter "$index" \
            --times 10
    for picture in scene sample; do
        mv "$work/once/$picture.png" "$out/gallery/$stem-$picture.png"
        printf '| ![%s](gallery/%s.png) | ![once](gallery/%s-%s.png) |' "$picture" "$picture" "$stem" "$picture"
        if [ -n "$many" ]; then
            mv "$work/ten/$picture.png" "$out/gallery/$stem-$picture-10.png"
            printf ' ![ten times](gallery/%s-%s-10.png) |' "$stem" "$picture"
        fi
        printf '\n'
    done
    printf '\n'
}

{
    printf '# The filters\n\n'
    printf 'Every filter of Ravix, what it does and what it does to two pictures: a photograph-like scene '
    printf 'that `tools/make_scene` draws and the sample `%s`. Where one pass shows little, ten passes are ' "$sample"
    printf 'shown too. The pictures are the filters'"'"' exact results at 320 × 200.\n\n'
    printf 'The same texts come from `ravix-cli list --long` and `ravix-cli describe F`, from the tooltips of the '
    printf 'workbench'"'"'s tree and from `ravix.filters()`. This page is made by `tools/make_gallery.sh` '
    printf '(`cmake --build build --target gallery`).\n\n'
    for category in Smoothing Kantenextraktion Thresholding Sonstiges -; do
        if [ "$category" = - ]; then
            printf '## More filters\n\n'
        else
            printf '## %s\n\n' "$category"
        fi
        awk -F '\t' -v c="$category" '$3 == c { print $1 }' "$work/list" > "$work/indices"
        while read -r index; do
            filter_section "$index" < /dev/null
        done < "$work/indices"
    done
} > "$work/filters.md"
# Blank lines only between paragraphs, none at the end.
awk 'NF { while (blank) { print ""; blank-- } print; next } { blank++ }' "$work/filters.md" > "$out/filters.md"
