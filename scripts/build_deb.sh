#!/usr/bin/env bash
# Builds the game's Debian package: installs what is missing, builds the
# deb preset into build-deb/ with Debian's hardening flags (as
# dpkg-buildflags gives them) and lets CPack pack the installation there.
# Prints the package's path as its last line.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# shellcheck source=scripts/arguments.sh
source "$repo/scripts/arguments.sh"
USAGE="usage: scripts/build_deb.sh [-h]"
HELP="Installs what is missing, builds the game with Debian's hardening flags (deb
preset, build-deb/) and packs it into a Debian package,
build-deb/fps-demo_<version>_<architecture>.deb, whose path it prints.
Install it with: sudo apt install ./build-deb/fps-demo_<version>_<architecture>.deb"
no_arguments "$@"

"$repo/scripts/install_deps.sh"
cd "$repo"
# Every hardening feature: fortify, stack protector, relro, bindnow, PIE.
# CMake reads no CPPFLAGS, so the preprocessor's share goes with the
# compilers'; passed on each run, the flags never go stale in the cache.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake --preset deb \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
cmake --build --preset deb --parallel 2
cpack --preset deb

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build-deb/CPackConfig.cmake)
deb="$repo/build-deb/fps-demo_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$deb" ]]; then
  echo "build_deb.sh: CPack did not write $deb" >&2
  exit 1
fi
echo "$deb"
