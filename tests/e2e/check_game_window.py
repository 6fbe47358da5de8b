#!/usr/bin/python3
"""check_game_window.py - scripts/run_game.sh with a display plays the game.

    check_game_window.py --work DIR

Runs scripts/run_game.sh (which builds what is missing first) with a
private Xvfb as its display, and requires the game's window (its title,
its size, a first frame drawn), its four worker threads running beside
the drawing at their priority (harness.check_workers_run), the game's
start-up text from build/run after the build's own output, and status 0
once the window's close request (what a window manager sends for the
close button) has ended it.
Exit status 0 when all of that holds.
"""

import argparse
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(os.path.dirname(here))
# Run from the source tree: leave no __pycache__ behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, here)

from harness import check_workers_run  # noqa: E402
from scenarios import (  # noqa: E402
    Game, ScenarioFailed, Session, XServer, check, check_output, expected_output, log)

# Configuring, and building anything missing, comes before the window.
OPEN_LIMIT = 600.0
CLOSE_LIMIT = 30.0


def play(work):
    run_dir = os.path.join(repo, "build", "run")
    server = XServer(os.path.join(work, "xvfb.log")).start()
    session = Session(Game(os.path.join(repo, "scripts", "run_game.sh"), work), server,
                      os.path.join(work, "shots"))
    try:
        session.open(timeout=OPEN_LIMIT)
        check_workers_run(session)
        code = session.close(timeout=CLOSE_LIMIT)
    finally:
        session.shutdown()
        server.stop()
    check(code == 0, f"exit status {code} after the close request, expected 0")
    out = session.game.stdout()
    start = out.find("Supported threads:  ")
    check(start >= 0, "the game's start-up text is missing")
    threads = re.match(r"Supported threads:  (\d+)\n", out[start:])
    check(threads is not None, "no thread count")
    expected, started = expected_output(run_dir, threads.group(1))
    check(started, "the start-up text says the scene failed")
    check_output(out[start:], expected, "the game's output after the build's")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    try:
        play(work)
    except ScenarioFailed as failure:
        log(f"FAILED: {failure}; output kept in {work}")
        return 1
    log("scripts/run_game.sh opened the game's window, ran its workers and closed with "
        "status 0 on request")
    return 0


if __name__ == "__main__":
    sys.exit(main())
