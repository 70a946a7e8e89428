# The browser build's set-up, beside tools/setup.sh: Debian's emscripten (and
# the acorn module its optimiser needs), Node, and Chromium for the page test.
RAVIX_WEB_PACKAGES=(emscripten node-acorn nodejs)
RAVIX_WEB_TEST_PACKAGES=(chromium python3-websocket)

# ravix_setup_web [PACKAGE...]: installs what is missing of the packages
# named (default: RAVIX_WEB_PACKAGES); fails when they cannot be installed.
ravix_setup_web() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${RAVIX_WEB_PACKAGES[@]}")
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The emscripten optimiser runs under the machine's node, which does not
# look in Debian's module folder by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
