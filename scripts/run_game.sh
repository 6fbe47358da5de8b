#!/usr/bin/env bash
# Builds the game (default preset) and starts it from build/run, where its
# assets are.  Without a display it plays the headless demo tour instead and
# leaves pictures of it in build/tour/.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# shellcheck source=scripts/arguments.sh
source "$repo/scripts/arguments.sh"
USAGE="usage: scripts/run_game.sh [-h]"
HELP="Installs what is missing, builds the game (default preset) and starts it
from build/run; without a display, plays the headless demo tour instead."
no_arguments "$@"

"$repo/scripts/install_deps.sh"
cd "$repo"
cmake --preset default
cmake --build --preset default --target fps_demo --parallel 2

if [[ -z "${DISPLAY:-}" ]]; then
  echo "No DISPLAY: playing the headless demo tour instead."
  exec "$repo/scripts/demo_tour.sh"
fi
cd "$repo/build/run"
exec ./fps_demo
