#!/usr/bin/env bash
# Builds the default preset and runs every test through CTest, except the
# long soak run (label soak; .ci/run runs it).  Extra arguments go to ctest,
# e.g. scripts/run_tests.sh -L e2e.  Without a display, a private Xvfb serves
# the tests that need one and is stopped on exit.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# shellcheck source=scripts/arguments.sh
source "$repo/scripts/arguments.sh"
USAGE="usage: scripts/run_tests.sh [-h] [ctest arguments]"
HELP="Builds the default preset and runs every test but the soak run.  Any
arguments go to ctest (see ctest --help), e.g. -L e2e or -R e2e_burst_shot."
for argument in "$@"; do
  case "$argument" in
    -h | --help) show_help ;;
  esac
done

"$repo/scripts/install_deps.sh"
cd "$repo"
cmake --preset default
cmake --build --preset default --parallel 2

# shellcheck source=scripts/xvfb.sh
source "$repo/scripts/xvfb.sh"
if [[ -z "${DISPLAY:-}" ]]; then
  xvfb_start
  trap xvfb_stop EXIT
fi
# Two at a time: the end-to-end tests claim both cores themselves.
ctest --preset default --parallel 2 --label-exclude soak "$@"
