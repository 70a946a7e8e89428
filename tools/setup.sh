# Shared by run.sh and test.sh: install missing Debian packages and build.
RAVIX_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev libvips-dev
  libgif-dev libpng-dev libjpeg-dev libtiff-dev libexif-dev zlib1g-dev
  libcli11-dev libtbb-dev help2man desktop-file-utils appstream shared-mime-info dpkg-dev qemu-user
  mkdocs chromium python3-websocket lintian
  pybind11-dev python3-dev python3-numpy python3-pytest python3-distributed python3-tifffile python3-zarr)

ravix_setup() { ravix_install_missing "${RAVIX_PACKAGES[@]}"; }

# ravix_install_missing PACKAGE...: installs those of them that are missing.
ravix_install_missing() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ravix_build DIR [cmake options...]
ravix_build() {
  local dir="$1"; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  fi
  cmake --build "$dir" -j"$(nproc)"
}
