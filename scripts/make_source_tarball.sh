#!/usr/bin/env bash
# Makes the source release, build/fps-demo-<version>.tar.gz: every file git
# tracks at HEAD, under one folder fps-demo-<version>/, and nothing else.
# The version is the CMake project's.  Prints the tarball's path.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# shellcheck source=scripts/arguments.sh
source "$repo/scripts/arguments.sh"
USAGE="usage: scripts/make_source_tarball.sh [-h]"
HELP="Packs every file git tracks at HEAD into build/fps-demo-<version>.tar.gz, under
one folder fps-demo-<version>/, and prints its path.  Uncommitted changes are
left out."
no_arguments "$@"

cd "$repo"
version=$(sed -n 's/^project(fps_demo VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
if [[ -z "$version" ]]; then
  echo "make_source_tarball.sh: no VERSION in CMakeLists.txt's project()" >&2
  exit 1
fi
if ! git rev-parse --verify --quiet HEAD >/dev/null; then
  echo "make_source_tarball.sh: $repo is not a git checkout with a commit" >&2
  exit 1
fi
if [[ -n "$(git status --porcelain --untracked-files=no)" ]]; then
  echo "make_source_tarball.sh: note: uncommitted changes are not in the tarball" >&2
fi
name="fps-demo-$version"
mkdir -p build
git archive --format=tar.gz --prefix="$name/" --output="build/$name.tar.gz" HEAD
echo "$repo/build/$name.tar.gz"
