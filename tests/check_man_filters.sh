#!/bin/sh
# The ravix-cli man page has a FILTERS section with every filter and its
# summary, as `ravix-cli list --long` gives them.
# Usage: check_man_filters.sh PYTHON RAVIX_CLI MAN_PAGE_SCRIPT
set -eu
python=$1 cli=$2 script=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$script" "$cli" "$work/ravix-cli.1.gz"
gzip -dc "$work/ravix-cli.1.gz" > "$work/page"
sed -n '/^\.SH FILTERS/,/^\.SH /p' "$work/page" > "$work/section"
status=0
[ -s "$work/section" ] || { echo "no FILTERS section" >&2; exit 1; }
"$cli" list --long | while IFS="$(printf '\t')" read -r index name category summary; do
    place=" ($category)"
    [ "$category" != - ] || place=
    grep -qxF "\\fB$index $name\\fR$place" "$work/section" || { echo "missing: $index $name$place" >&2; exit 1; }
    grep -qxF "\\&$summary" "$work/section" || { echo "missing summary of $name: $summary" >&2; exit 1; }
done || status=1
[ "$(grep -c '^\.TP$' "$work/section")" -eq 39 ] || { echo "not 39 entries" >&2; status=1; }
exit $status
