#!/usr/bin/python3
"""soak.py - the game under minutes of random (seeded) play.

    soak.py --game BINARY --work DIR [--minutes 5.5] [--seed N]

Walks, strafes, turns, looks up and down, jumps and fires both kinds of
shot at random for the given time, reading the game's resident memory
every second and, in a quiet moment, every quarter minute, then closes
the window.  Passes when the game never
died, closed with status 0, printed exactly the start-up text, and its
memory stayed flat after the first minute.

Why memory must be flat: everything the game creates is bounded.  Shots
live at most ten seconds (plain) or one (exploding, then 200 for one
more), the turret stops once its 54 targets are gone, and the debris is
100 per target, all of it thrown in the first minute.  Vectors keep their
capacity, so after the first minute the heap has seen its peak.

What does move with play is the software renderer's scratch memory: it
bins every triangle of a frame, hundreds of megabytes of them when
thousands of debris pieces are in view, and it keeps buffers sized by the
frames it drew last.  So every quarter minute the player looks up into the
empty sky for a moment and the resident size is read there (the least of
a few samples).  Even those quiet readings differ by up to about 35 MiB
depending on what was in view just before (seen in runs of this test:
two views alternated give two steady levels), so the test compares
floors: the lowest quiet reading of the last two minutes may be at most
TOLERANCE_KIB above the lowest from half a minute to two and a half
minutes, when all debris has landed.  A leak is caught once it beats that
over the three minutes between: about 13 MiB a minute, several kilobytes
a frame.  A peak beyond RUNAWAY_KIB above that floor fails too.  The game
sets glibc's allocator itself (app/allocator.cpp) so that the renderer's
scratch is reused from frame to frame rather than given back: the quiet
readings hold what the recent busy frames needed, up to 64 MiB of free
heap, and a leak still shows as a rising floor.
"""

import argparse
import os
import random
import sys
import threading
import time

# Run from the source tree: leave no __pycache__ behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (  # noqa: E402
    Game, ScenarioFailed, Session, XServer, check, check_no_sanitizer_report,
    check_start_output, log, prepare_workdir, sanitizer_environment)
from work_dir import make_work_dir, work_dir_argument  # noqa: E402

SAMPLE_SECONDS = 1.0
QUIET_EVERY_SECONDS = 15.0
BASELINE = (30.0, 150.0)    # seconds: after the turret's work, all debris down
FINAL_SECONDS = 120.0
# Looking 80 degrees up, the lowest ray of the view still climbs 50 degrees:
# no floor, and the targets up there are shot away in the first seconds.
SKY_PITCH_PIXELS = -1400
TOLERANCE_KIB = 40 * 1024
RUNAWAY_KIB = 256 * 1024
# Keep the view within about 35 degrees of level, as a player would.
PITCH_LIMIT_PIXELS = 600


def sample_memory(game, samples, stop):
    """Resident size every SAMPLE_SECONDS, apart from the input, which can
    hold a key for most of a second."""
    started = time.monotonic()
    while not stop.wait(SAMPLE_SECONDS):
        try:
            samples.append((time.monotonic() - started, game.rss_kib()))
        except (OSError, ScenarioFailed):
            return  # the game is gone; play() reports that


def quiet_reading(session, pitch):
    """Looks up into the sky, lets some frames pass, reads the resident
    size (the least of five), and looks back down."""
    session.turn(0, SKY_PITCH_PIXELS - pitch)
    time.sleep(1.0)
    readings = []
    for _ in range(5):
        readings.append(session.game.rss_kib())
        time.sleep(0.2)
    session.turn(0, pitch - SKY_PITCH_PIXELS)
    return min(readings)


def play(session, rng, seconds, quiet):
    started = time.monotonic()
    next_quiet = started + QUIET_EVERY_SECONDS
    pitch = 0
    actions = 0
    while True:
        now = time.monotonic()
        check(session.game.running(), f"the game died after {now - started:.0f} s "
              f"(status {session.game.proc.returncode})")
        if now >= next_quiet:
            quiet.append((now - started, quiet_reading(session, pitch)))
            next_quiet += QUIET_EVERY_SECONDS
        if now - started >= seconds:
            return actions
        action = rng.random()
        if action < 0.35:
            keys = rng.sample(["w", "a", "s", "d"], rng.choice([1, 1, 2]))
            for key in keys:
                session.key_down(key)
            time.sleep(rng.uniform(0.1, 0.8))
            for key in keys:
                session.key_up(key)
        elif action < 0.65:
            dy = rng.randint(-150, 150)
            if abs(pitch + dy) > PITCH_LIMIT_PIXELS:
                dy = -dy
            pitch += dy
            session.turn(rng.randint(-600, 600), dy)
        elif action < 0.80:
            session.click(1)
        elif action < 0.90:
            session.click(3)
        else:
            session.hold("space", 0.1)
        actions += 1
        time.sleep(rng.uniform(0.0, 0.3))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--work", required=True, type=work_dir_argument,
                        help="a new directory, or one an earlier run made (emptied first)")
    parser.add_argument("--minutes", type=float, default=5.5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--sanitizer", choices=("none", "address", "thread"), default="none")
    parser.add_argument("--cxx", default="c++")
    args = parser.parse_args()

    game_path = os.path.abspath(args.game)
    work = make_work_dir(args.work)
    workdir = os.path.join(work, "game")
    prepare_workdir(workdir, os.path.dirname(game_path))
    here = os.path.dirname(os.path.abspath(__file__))
    env = sanitizer_environment(args.sanitizer, args.cxx, os.path.join(here, "tsan.supp"))

    rng = random.Random(args.seed)
    samples = []
    quiet = []
    log(f"soak: {args.minutes} minutes of random play, seed {args.seed}")
    server = XServer(os.path.join(work, "xvfb.log")).start()
    session = Session(Game(game_path, workdir, env), server, os.path.join(work, "shots"))
    try:
        session.open()
        session.wait_landed()
        stop = threading.Event()
        sampler = threading.Thread(target=sample_memory, args=(session.game, samples, stop))
        sampler.start()
        try:
            actions = play(session, rng, args.minutes * 60.0, quiet)
        finally:
            stop.set()
            sampler.join()
        session.save(session.grab(), "end")
        log(f"{actions} actions played")
        code = session.close(timeout=60.0)
        check(code == 0, f"exit status {code} after the close request")
        check(check_start_output(session.game, workdir), "start-up output reports a failure")
        check_no_sanitizer_report(session.game)
        with open(os.path.join(work, "rss.txt"), "w") as f:
            for t, kib in samples:
                f.write(f"{t:.1f} {kib}\n")
        with open(os.path.join(work, "rss_quiet.txt"), "w") as f:
            for t, kib in quiet:
                f.write(f"{t:.1f} {kib}\n")
        end = quiet[-1][0]
        baseline = [kib for t, kib in quiet if BASELINE[0] <= t < BASELINE[1]]
        final = [kib for t, kib in quiet if t > end - FINAL_SECONDS]
        check(len(baseline) >= 4 and len(final) >= 4, "too few quiet readings")
        log("quiet resident size every quarter minute: "
            + ", ".join(f"{kib / 1024:.0f}" for _, kib in quiet) + " MiB; busiest moment "
            f"{max(kib for _, kib in samples) / 1024:.0f} MiB")
        floor, last_floor = min(baseline), min(final)
        log(f"floor {floor / 1024:.1f} MiB at the start, {last_floor / 1024:.1f} MiB at the end")
        check(last_floor - floor <= TOLERANCE_KIB,
              f"the memory floor rose {(last_floor - floor) / 1024:.1f} MiB "
              f"(allowed {TOLERANCE_KIB / 1024:.0f} MiB)")
        peak = max(kib for _, kib in samples)
        check(peak - floor <= RUNAWAY_KIB, f"memory peaked {(peak - floor) / 1024:.0f} MiB "
              f"above the floor (allowed {RUNAWAY_KIB / 1024:.0f} MiB)")
    except ScenarioFailed as failure:
        log(f"FAILED: {failure}")
        return 1
    finally:
        session.shutdown()
        server.stop()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
