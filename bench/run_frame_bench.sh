#!/bin/bash
# run_frame_bench.sh - runs frame_bench in a private Xvfb of the game's
# window size.  Arguments go to frame_bench; run from the source tree after
# a build with the default preset.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/xvfb.sh"
trap xvfb_stop EXIT
xvfb_start >&2
"$here/build/bench/frame_bench" "$@"
