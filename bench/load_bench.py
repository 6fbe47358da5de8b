#!/usr/bin/python3
"""load_bench.py - the real game under heavy fire, measured by its own
statistics line.

    load_bench.py --game BINARY [--loads 5000,20000] [--seconds 6]
                  [--aim ahead|wall] [--work DIR]

Runs BINARY (the game's statistics build, fps_demo_stats, of any tree;
its assets are read from the binary's own directory) in a private Xvfb,
lets the player land, records the 0-shot baseline, then drives heavy fire
with real X input (right clicks in bursts, turning, walking) up to each
load in turn and holds it there.  With --aim wall the player stands still,
turned to the brick wall, and sways the view only a little: the exploding
shots strike the wall and most of their bursts come to rest inside it, so
most shots are struck on every collision pass.  At each load it takes the median of
every figure over the given seconds and prints one table, baseline first.
Right-click shots burst into 200 after about a second and those live about
a second, so about 100 clicks a second hold 20000 shots.  Figures depend
on the machine: compare rows of one run.

Needs Xvfb and the distribution's python3 with python3-xlib and
python3-numpy (scripts/install_deps.sh installs them).
"""

import argparse
import math
import os
import re
import statistics
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import (  # noqa: E402
    Game, Session, XServer, game_binary, log, prepare_workdir)
from work_dir import make_work_dir, work_dir_argument  # noqa: E402
from Xlib import X  # noqa: E402

FIELDS = ("fps", "player", "object", "animation", "collision", "shots", "debris",
          "max_lock_wait_ms")
STATS_LINE = re.compile(r"^stats " + " ".join(f"{f}=(\\S+)" for f in FIELDS) + "$", re.M)
SHOTS_PER_CLICK = 200      # a right-click shot bursts into 200
CLICK_BURST_SECONDS = 0.1  # clicks go out in small bursts this often
RAMP_LIMIT_SECONDS = 40.0
NEAR_TARGET = 0.2          # a load counts as reached within 20 %
RIGHT_BUTTON = 3
MAX_LOAD = 100000          # shots in flight; 20000 already halves the frame rate
MAX_SECONDS = 600          # statistics lines per median
MOUSE_PIXELS_PER_RADIAN = 1000.0  # the game's mouse sensitivity
# Where the player lands, looking along -z (yaw pi), and the middle of the
# brick wall's near face: the turn between the two directions aims at it.
START_EYE_XZ = (53.0, 50.0)
START_YAW = math.pi
WALL_FACE_XZ = (9.0, 3.0)
# (sway in pixels, walking): ahead the fire sweeps the scene; at the wall it
# stays on the wall, 20 units wide some 60 units away.
AIM_STYLES = {"ahead": (40, True), "wall": (10, False)}


class Stats:
    """The statistics lines the game has printed so far."""

    def __init__(self, game):
        self.game = game

    def lines(self):
        return [dict(zip(FIELDS, map(float, m.groups())))
                for m in STATS_LINE.finditer(self.game.stdout())]

    def wait_new(self, after, timeout=30.0):
        deadline = time.monotonic() + timeout
        while True:
            lines = self.lines()
            if len(lines) > after:
                return lines
            if not self.game.running() or time.monotonic() > deadline:
                raise SystemExit("the game stopped printing statistics lines")
            time.sleep(0.1)


class Driver(threading.Thread):
    """Right clicks at a rate that holds `target` shots, with turning and
    walking between bursts.  The rate follows the shots the game reports."""

    def __init__(self, session, stats, aim):
        super().__init__(daemon=True)
        self.session = session
        self.stats = stats
        self.sway, self.walking = AIM_STYLES[aim]
        self.target = 0
        self.owed = 0.0
        self.stopping = False

    def run(self):
        step = 0
        keys = ("w", "a", "s", "d")
        gain = 1.0
        seen = 0
        while not self.stopping:
            lines = self.stats.lines()
            shots = lines[-1]["shots"] if lines else 0.0
            if self.target and len(lines) > seen and shots > 0:
                # Once per line: nudge the rate toward the target, gently,
                # since a click's burst shows only a second or two later.
                gain = min(2.0, max(0.5, gain * (self.target / shots) ** 0.2))
            seen = len(lines)
            # Each click holds about 201 shots for a second of game passes.
            # A steady rate holds a steady count: stopping above the target
            # would only make the count swing, as every burst ends at once.
            per_second = gain * self.target / (SHOTS_PER_CLICK + 1)
            self.owed += per_second * CLICK_BURST_SECONDS
            clicks = int(self.owed)
            self.owed -= clicks
            for _ in range(clicks):
                self.session.click(RIGHT_BUTTON)
            # Sway the view and step about, as a player under fire would.
            # Raw events: the harness's own waits would pace the fire by
            # the frame rate being measured.
            self.session._fake(X.MotionNotify, 1, self.sway if step % 8 < 4 else -self.sway, 0)
            key = self.session._keycode(keys[step % len(keys)]) if self.walking else None
            if key is not None:
                self.session._fake(X.KeyPress, key)
            time.sleep(CLICK_BURST_SECONDS)
            if key is not None:
                self.session._fake(X.KeyRelease, key)
            step += 1


def turn_to_wall(session):
    """From the start view, turn left to face the brick wall's near face."""
    dx = WALL_FACE_XZ[0] - START_EYE_XZ[0]
    dz = WALL_FACE_XZ[1] - START_EYE_XZ[1]
    wanted = math.atan2(dx, dz) % (2 * math.pi)
    # The game lowers yaw as the pointer moves right.
    session.turn(-round((wanted - START_YAW) * MOUSE_PIXELS_PER_RADIAN))


def measure(stats, seconds):
    """Medians of each figure over the next `seconds` lines."""
    start = len(stats.lines())
    lines = stats.wait_new(start)
    while len(lines) < start + seconds:
        lines = stats.wait_new(len(lines))
    window = lines[start:start + seconds]
    return {f: statistics.median(line[f] for line in window) for f in FIELDS}


def hold_load(driver, stats, load):
    driver.target = load
    deadline = time.monotonic() + RAMP_LIMIT_SECONDS
    near = 0
    seen = len(stats.lines())
    while near < 2:
        lines = stats.wait_new(seen)
        seen = len(lines)
        near = near + 1 if abs(lines[-1]["shots"] - load) <= NEAR_TARGET * load else 0
        if time.monotonic() > deadline:
            log(f"load {load} not reached in {RAMP_LIMIT_SECONDS:.0f} s "
                f"(at {lines[-1]['shots']:.0f} shots); measuring anyway")
            break


def print_table(rows):
    header = ["load"] + list(FIELDS)
    formats = {"fps": "{:.1f}", "shots": "{:.0f}", "debris": "{:.0f}", "max_lock_wait_ms": "{:.2f}"}
    table = [header]
    for load, figures in rows:
        table.append([str(load)] + [formats.get(f, "{:.3f}").format(figures[f]) for f in FIELDS])
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for row in table:
        print("  ".join(cell.rjust(width) for cell, width in zip(row, widths)))
    sys.stdout.flush()


def whole_number(text, low, high):
    """argparse's check of one whole number from low to high."""
    try:
        value = int(text)
    except ValueError:
        value = None
    if value is None or not low <= value <= high:
        raise argparse.ArgumentTypeError(f"not a whole number from {low} to {high}: {text}")
    return value


def shot_loads(text):
    """argparse type of --loads: shot counts separated by commas."""
    return [whole_number(item, 1, MAX_LOAD) for item in text.split(",")]


def seconds(text):
    return whole_number(text, 1, MAX_SECONDS)


def main():
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--game", required=True, type=game_binary,
                        help="the game's statistics build (build/run/fps_demo_stats) to run")
    parser.add_argument("--loads", default=[5000, 20000], type=shot_loads,
                        help="shot counts to hold, in order (default 5000,20000)")
    parser.add_argument("--seconds", type=seconds, default=6,
                        help="statistics lines per median (default 6)")
    parser.add_argument("--aim", choices=sorted(AIM_STYLES), default="ahead",
                        help="ahead: fire along the start view while turning and walking; "
                        "wall: stand still facing the brick wall, where most shots come to "
                        "rest (default ahead)")
    parser.add_argument("--work", type=work_dir_argument,
                        help="scratch directory, a new one or one an earlier run made "
                             "(default: a new temporary one)")
    args = parser.parse_args()
    loads = args.loads
    game_path = args.game
    work = make_work_dir(args.work) if args.work else tempfile.mkdtemp(prefix="load_bench.")
    workdir = os.path.join(work, "game")
    prepare_workdir(workdir, os.path.dirname(game_path))

    rows = []
    with XServer(os.path.join(work, "xvfb.log")) as server:
        session = Session(Game(game_path, workdir), server,
                          os.path.join(work, "shots"))
        try:
            session.open()
            session.wait_landed()
            if args.aim == "wall":
                turn_to_wall(session)
            stats = Stats(session.game)
            # The turret starts ten seconds in: the baseline comes first.
            rows.append((0, measure(stats, min(args.seconds, 6))))
            print_table(rows)
            driver = Driver(session, stats, args.aim)
            driver.start()
            for load in loads:
                hold_load(driver, stats, load)
                rows.append((load, measure(stats, args.seconds)))
                print_table(rows[-1:])
            driver.stopping = True
            driver.join()
            code = session.close(timeout=60.0)
        finally:
            session.shutdown()
    print()
    print(f"game: {game_path}, aim: {args.aim}")
    print_table(rows)
    log(f"game output kept in {workdir}")
    if code != 0:
        log(f"the game ended with status {code} after the close request, not 0: the figures "
            "above are not to be trusted")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
