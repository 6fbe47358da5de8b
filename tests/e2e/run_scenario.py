#!/usr/bin/python3
"""run_scenario.py - runs one end-to-end scenario against a built game.

    run_scenario.py NAME --game BINARY --stats-game BINARY --work DIR
                    [--sanitizer address|thread --cxx CXX]

--game is the plain build, --stats-game the build that prints the
statistics line.  The assets are read from the plain binary's own
directory (the build's run directory).  Exit status 0 when the scenario
passes, 1 when it fails.
"""

import argparse
import os
import sys
import traceback

# Run from the source tree: leave no __pycache__ behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import ScenarioFailed, log, sanitizer_environment  # noqa: E402
from scenarios import SCENARIOS, Context  # noqa: E402
from work_dir import make_work_dir, work_dir_argument  # noqa: E402
import fault_scenarios  # noqa: E402,F401  (registers its scenarios)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--game", required=True)
    parser.add_argument("--stats-game", required=True)
    parser.add_argument("--work", required=True, type=work_dir_argument,
                        help="a new directory, or one an earlier run made (emptied first)")
    parser.add_argument("--sanitizer", choices=("none", "address", "thread"), default="none")
    parser.add_argument("--cxx", default="c++")
    args = parser.parse_args()

    here = os.path.dirname(os.path.abspath(__file__))
    game = os.path.abspath(args.game)
    env = sanitizer_environment(args.sanitizer, args.cxx, os.path.join(here, "tsan.supp"))
    make_work_dir(args.work)
    ctx = Context(game, os.path.abspath(args.stats_game), os.path.dirname(game),
                  os.path.abspath(args.work), env, args.sanitizer != "none")
    log(f"scenario {args.scenario}: {SCENARIOS[args.scenario].__doc__.strip().splitlines()[0]}")
    try:
        SCENARIOS[args.scenario](ctx)
    except ScenarioFailed as failure:
        log(f"FAILED: {failure}")
        log(f"pictures and output kept in {args.work}")
        return 1
    except Exception:
        traceback.print_exc()
        log(f"FAILED with an error; pictures and output kept in {args.work}")
        return 1
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
