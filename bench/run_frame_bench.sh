#!/bin/bash
# run_frame_bench.sh - runs frame_bench in a private Xvfb of the game's
# window size.  Arguments go to frame_bench; run from the source tree after
# a build with the default preset.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bench="$here/build/bench/frame_bench"
# shellcheck source=scripts/arguments.sh
source "$here/scripts/arguments.sh"
USAGE="usage: bench/run_frame_bench.sh [-h] [frame_bench options]"
HELP="Runs build/bench/frame_bench in a private Xvfb of the game's window size;
frame_bench refuses a wrong option itself.  Its options:"
case "${1-}" in
  -h | --help)
    printf '%s\n\n%s\n' "$USAGE" "$HELP"
    if [[ -x "$bench" ]]; then
      exec "$bench" --help
    fi
    echo "  (build the default preset first: $bench is missing)"
    exit 0
    ;;
esac
# shellcheck source=scripts/xvfb.sh
source "$here/scripts/xvfb.sh"
trap xvfb_stop EXIT
xvfb_start >&2
"$bench" "$@"
