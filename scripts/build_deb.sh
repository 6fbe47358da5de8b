#!/usr/bin/env bash
# Builds the game's Debian package: installs what is missing, builds the
# default preset and lets CPack pack the installation into build/.  Prints
# the package's path as its last line.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# shellcheck source=scripts/arguments.sh
source "$repo/scripts/arguments.sh"
USAGE="usage: scripts/build_deb.sh [-h]"
HELP="Installs what is missing, builds the game (default preset) and packs it into a
Debian package, build/fps-demo_<version>_<architecture>.deb, whose path it prints.
Install it with: sudo apt install ./build/fps-demo_<version>_<architecture>.deb"
no_arguments "$@"

"$repo/scripts/install_deps.sh"
cd "$repo"
cmake --preset default
cmake --build --preset default --parallel 2
cpack --preset default

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
deb="$repo/build/fps-demo_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$deb" ]]; then
  echo "build_deb.sh: CPack did not write $deb" >&2
  exit 1
fi
echo "$deb"
