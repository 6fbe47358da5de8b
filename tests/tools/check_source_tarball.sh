#!/usr/bin/env bash
# The source release as a user without git gets it: the tarball holds
# exactly the files git tracks, under one folder, and builds and passes
# every test scripts/run_tests.sh runs, unpacked in a fresh folder, with
# git hidden.  Deletes only the
# folder it made.  Run by .ci/run.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# shellcheck source=scripts/arguments.sh
source "$repo/scripts/arguments.sh"
USAGE="usage: tests/tools/check_source_tarball.sh [-h]"
HELP="Makes the source tarball (scripts/make_source_tarball.sh), requires it to hold
exactly the files git tracks under one folder, then unpacks it in a new
temporary folder and runs scripts/run_tests.sh there with git hidden from
PATH.  Removes that folder afterwards."
no_arguments "$@"

fail() {
  echo "check_source_tarball.sh: FAILED: $1" >&2
  exit 1
}

tarball=$("$repo/scripts/make_source_tarball.sh" | tail -n 1)
top=$(basename "$tarball" .tar.gz)
listed=$(tar -tzf "$tarball" | grep -v '/$' | sort)
tracked=$(git -C "$repo" ls-tree -r --name-only HEAD | sed "s|^|$top/|" | sort)
if [[ "$listed" != "$tracked" ]]; then
  diff <(echo "$tracked") <(echo "$listed") >&2 || true
  fail "$tarball differs from the tracked files (< tracked, > in the tarball)"
fi
echo "$tarball: the $(wc -l <<<"$listed") tracked files under $top/"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A git that records its calls and fails, first on PATH.
mkdir "$work/no-git"
printf '#!/bin/sh\necho "git $*" >>"%s"\necho "git is hidden here" >&2\nexit 127\n' \
  "$work/git-calls.log" >"$work/no-git/git"
chmod +x "$work/no-git/git"
tar -xzf "$tarball" -C "$work"
cd "$work/$top"
PATH="$work/no-git:$PATH" scripts/run_tests.sh
if [[ -s "$work/git-calls.log" ]]; then
  fail "the build or the tests called git: $(cat "$work/git-calls.log")"
fi
echo "the source tarball built and passed its tests without git"
