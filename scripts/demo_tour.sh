#!/usr/bin/env bash
# The headless demo tour: the game in a private X server, about half a
# minute of scripted play (shoot a target, fire a burst, watch the turret,
# look around, walk past the wall), numbered pictures and an animated GIF
# in build/tour/.  Fails unless the game closes with status 0.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# shellcheck source=scripts/arguments.sh
source "$repo/scripts/arguments.sh"
USAGE="usage: scripts/demo_tour.sh [-h]"
HELP="Builds the game if needed and plays about half a minute of it in a private
Xvfb, leaving numbered pictures and tour.gif in build/tour/."
no_arguments "$@"

if [[ ! -x "$repo/build/run/fps_demo" ]]; then
  "$repo/scripts/install_deps.sh"
  (cd "$repo" && cmake --preset default &&
     cmake --build --preset default --target fps_demo --parallel 2)
fi
# The driver needs the distribution's python3 (python3-xlib, python3-numpy).
exec /usr/bin/python3 "$repo/scripts/demo_tour.py" \
  --game "$repo/build/run/fps_demo" --out "$repo/build/tour"
