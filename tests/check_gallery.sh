#!/bin/sh
# Regenerates the filter gallery into a temporary folder and fails when its
# page or any picture differs from the checked-in docs/filters.md and
# docs/gallery/. Pictures whose bytes differ are compared by their pixels,
# so another PNG encoder's bytes do not count as a change.
# Usage: check_gallery.sh RAVIX_CLI MAKE_SCENE SOURCE_DIR
set -eu
cli=$1 make_scene=$2 src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$src/tools/make_gallery.sh" "$cli" "$make_scene" "$src/samples" "$work/docs"
status=0
diff -u "$src/docs/filters.md" "$work/docs/filters.md" || status=1
(cd "$src/docs/gallery" && ls *.png) > "$work/checked-in"
(cd "$work/docs/gallery" && ls *.png) > "$work/made"
diff -u "$work/checked-in" "$work/made" || status=1
while read -r png; do
    [ -f "$src/docs/gallery/$png" ] || continue
    cmp -s "$src/docs/gallery/$png" "$work/docs/gallery/$png" && continue
    "$cli" info "$src/docs/gallery/$png" | cut -f 2- > "$work/a.info"
    "$cli" info "$work/docs/gallery/$png" | cut -f 2- > "$work/b.info"
    "$cli" run "$src/docs/gallery/$png" -o "$work/a.raw"
    "$cli" run "$work/docs/gallery/$png" -o "$work/b.raw"
    if ! cmp -s "$work/a.info" "$work/b.info" || ! cmp -s "$work/a.raw" "$work/b.raw"; then
        echo "docs/gallery/$png: the pixels differ" >&2
        status=1
    fi
done < "$work/made"
if [ $status -ne 0 ]; then
    echo "The gallery is out of date: cmake --build build --target gallery" >&2
fi
size=$(cat "$src"/docs/gallery/*.png | wc -c)
if [ "$size" -ge 3145728 ]; then
    echo "docs/gallery holds $size bytes of pictures, 3 MiB at most" >&2
    status=1
fi
exit $status
