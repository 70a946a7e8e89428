# The browser build's set-up, beside tools/setup.sh: Debian's emscripten (and
# the acorn module its optimiser needs), Node, and for the page test Chromium
# and what makes its TIFF pictures.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
RAVIX_WEB_PACKAGES=(emscripten node-acorn nodejs)
RAVIX_WEB_TEST_PACKAGES=(chromium python3-websocket libvips-tools)

# ravix_setup_web [PACKAGE...]: installs what is missing of the packages
# named (default: RAVIX_WEB_PACKAGES); fails when they cannot be installed.
ravix_setup_web() {
  if [ $# -eq 0 ]; then
    ravix_install_missing "${RAVIX_WEB_PACKAGES[@]}"
  else
    ravix_install_missing "$@"
  fi
}

# npm, for the build's npm packages (web/package.json), from Debian where
# the installed Node does not bring its own.
ravix_setup_npm() { command -v npm >/dev/null || ravix_install_missing npm; }

# The emscripten optimiser runs under the machine's node, which does not
# look in Debian's module folder by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
