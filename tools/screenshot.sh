#!/usr/bin/env bash
# Makes docs/screenshot.png: the workbench on a virtual X display with a
# sample picture, a short script and a brightness run drawn by the mouse;
# then docs/screenshot-large.png, the window maximised on a 1920 x 1080
# screen (under the openbox window manager; xvfb, xauth, openbox and
# x11-utils are needed) with a 4000 x 3000 photograph drawn by make_scene, and
# docs/screenshot-split.png, its split view after a filter; then
# docs/graph-numbers.png, the larger graph's numbers on the photograph.
# The window grabs itself once everything is drawn, so no timing guesses.
set -eu
cd "$(dirname "$0")/.."
source tools/setup.sh
ravix_setup
ravix_install_missing xvfb xauth openbox x11-utils
BUILD=${BUILD:-build}
[ -f "$BUILD/build.ninja" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVIX_BUILD_BENCH=OFF
cmake --build "$BUILD" -j2 --target gui_test_commands gui_test_view gui_test_selection make_scene
mkdir -p docs
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" QT_QPA_PLATFORM=xcb \
RAVIX_SCREENSHOT="$PWD/docs/screenshot.png" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD/tests/gui_test_commands" screenshot
echo "wrote docs/screenshot.png"
"$BUILD/tools/make_scene" "$runtime/photo.pgm" 4000 3000
# Maximised by a window manager (openbox), as on a desktop; the shot waits
# until the manager has said it is there.
cat > "$runtime/large.sh" <<'EOS'
openbox >/dev/null 2>&1 &
wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  i=$((i + 1)); [ $i -le 100 ] || { echo "no window manager came up" >&2; exit 1; }
  sleep 0.1
done
"$@"
rc=$?
kill $wm
exit $rc
EOS
XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" QT_QPA_PLATFORM=xcb \
RAVIX_PHOTO="$runtime/photo.pgm" RAVIX_SCREENSHOT_LARGE="$PWD/docs/screenshot-large.png" \
RAVIX_SCREENSHOT_SPLIT="$PWD/docs/screenshot-split.png" \
    xvfb-run -a -s "-screen 0 1920x1080x24" sh "$runtime/large.sh" "$BUILD/tests/gui_test_view" screenshotLarge
echo "wrote docs/screenshot-large.png and docs/screenshot-split.png"
XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" QT_QPA_PLATFORM=xcb \
RAVIX_PHOTO="$runtime/photo.pgm" RAVIX_SCREENSHOT_GRAPH="$PWD/docs/graph-numbers.png" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD/tests/gui_test_view" screenshotGraph
echo "wrote docs/graph-numbers.png"
# A selection and the chosen filter's preview of it, in the split view.
XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" QT_QPA_PLATFORM=xcb \
RAVIX_PHOTO="$runtime/photo.pgm" RAVIX_SCREENSHOT_SELECTION="$PWD/docs/screenshot-selection.png" \
    xvfb-run -a -s "-screen 0 1920x1080x24" sh "$runtime/large.sh" "$BUILD/tests/gui_test_selection" screenshotSelection
echo "wrote docs/screenshot-selection.png"
