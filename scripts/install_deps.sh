#!/usr/bin/env bash
# Installs the Debian packages that building the game and running every test
# need.  apt is left alone when all of them are already there, so repeated
# runs cost nothing and need no network.
set -euo pipefail

# shellcheck source=scripts/arguments.sh
source "$(dirname "${BASH_SOURCE[0]}")/arguments.sh"
USAGE="usage: scripts/install_deps.sh [-h]"
HELP="Installs the Debian packages the build and the tests need (with sudo when not
root); apt is not touched when all of them are present."
no_arguments "$@"

packages=(
  # toolchain and build
  build-essential cmake pkg-config
  # libraries the game links
  libglfw3-dev libx11-dev libxrandr-dev libglew-dev libglm-dev libstb-dev libtinyobjloader-dev
  # unit tests and benchmarks
  libgtest-dev libbenchmark-dev
  # the benchmarks' and tools' command lines
  libcli11-dev
  # the virtual display and software OpenGL the tests and the demo tour run on
  xvfb libgl1-mesa-dri x11-utils
  # the end-to-end driver: X input, screenshots, image maths, the close request
  xdotool imagemagick python3 python3-xlib python3-numpy
  # the fuzz preset: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # the hold trace: perf with its probes
  linux-perf
  # the .deb and the install stage's checks: lintian, the menu entry, the
  # AppStream data (the package is built by CPack, dpkg-dev is in build-essential)
  lintian desktop-file-utils appstream
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != installed ]]; then
    missing+=("$package")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
