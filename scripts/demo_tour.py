#!/usr/bin/python3
"""demo_tour.py - about half a minute of scripted play, recorded.

    demo_tour.py --game BINARY --out DIR

Runs the game (real assets, from the binary's directory) in a private X
server, turns to the row of targets and shoots the nearest, fires an
exploding shot that bursts in the sky, looks at the turret and back at the
row until the turret's shots stream in and take it, then looks around,
walks down past the brick wall and looks at the debris where the row
stood.  Writes tour_NN.png at each step, captions.txt naming them,
tour.gif of them all, and screenshot.png (a 1300 pixel wide picture for
the README), and prints the folder.  Exit status 0 only when the game
closed with status 0.

The tour plays through names the scenarios use themselves (imported from
scenarios.py, and the Session methods they call), so a change of the
harness that breaks the tour breaks a scenario too; only the check of
--game comes from the harness, shared with the benchmarks.  A picture that
names something waits until the game shows it (tour_content.py reads it
off the pixels, as check_tour.py does afterwards); any other waits for a
frame unlike the picture before it.  The turret fires some ten seconds in
whatever the tour is doing, so the tour's own shots come first; a game
that turns out too slow for that, on a busy machine, is played again.
"""

import argparse
import math
import os
import subprocess
import sys

import numpy as np

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Run from the source tree: leave no __pycache__ behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(repo, "tests", "e2e"))

import tour_content  # noqa: E402
from harness import directory_path, game_binary  # noqa: E402
from scenarios import (  # noqa: E402
    ROW_TARGETS, START_EYE, START_YAW, TURRET_QUIET_SECONDS, Game, ScenarioFailed,
    Session, XServer, check, log, next_look, prepare_workdir, simulate_exploding_shot, wait_for)

CAPTIONS = "captions.txt"
GIF = "tour.gif"
SCREENSHOT = "screenshot.png"
SCREENSHOT_WIDTH = 1300
GIF_WIDTH = 650
# The README's picture: the wall, the big brick box, the row and the
# targets in the air, before the first shot.
HIGHLIGHT = 2
# Games the tour may play (see tour).
GAMES = 3
# The row's nearest target, shot from the start, some 100 units off; the
# target in the air the exploding shot is fired at, some 60 units off: the
# shot stops in it, falls and bursts in the sky some 50 units from the eye.
NEAREST_TARGET = ROW_TARGETS[0]
AIR_TARGET = (30.0, 60.0, 0.0)
# The scene's 27 targets high in the air, in the exploding shot's way.
AIR_TARGETS = [(x, float(y), 0.0) for y in range(30, 300, 30) for x in (0.0, 30.0, -30.0)]
# An exploding shot's flight: units a pass, and the fall it gathers a pass.
EXPLODING_SPEED = 0.4
SHOT_GRAVITY = 0.0002
TURRET = (100.0, 0.0, 300.0)
# How far to look left and right from the start view (radians).
LOOK_LEFT = 0.7
LOOK_RIGHT = 0.5
# Mouse pixels for a quarter turn, and a walk down the east side of the
# scene past the wall (seconds of W).
QUARTER_TURN = 1571
WALK = 1.5


def picture_name(number):
    return f"tour_{number:02d}"


class Recorder:
    def __init__(self, session, out):
        self.session = session
        self.out = out
        self.captions = []
        self.last = None

    def shot(self, caption, shows=None, at_rest=False):
        """A picture of a frame drawn after the last move (every move ends
        once its result is on the screen) that differs from the picture
        before it (nothing to wait for when the view has turned or moved;
        otherwise until something in it moves) and, when shows is given,
        shows what shows(pixels) looks for.  At rest: two looks a few
        frames apart agree (Session.still)."""
        def new_picture():
            if at_rest:
                pixels = self.session.still()
            else:
                pixels = next_look(self.session)
            if self.last is not None and np.array_equal(pixels, self.last):
                return None
            return pixels if shows is None or shows(pixels) else None

        self.keep(caption, wait_for(f"a new picture for '{caption}'", new_picture))

    def keep(self, caption, pixels):
        self.last = pixels
        self.captions.append(caption)
        self.session.save(pixels, picture_name(len(self.captions)))
        log(f"picture {len(self.captions):02d} ({self.session.since_start():.1f} s in): {caption}"
            f"  [shots {tour_content.shot_pixels(pixels)}, "
            f"debris {tour_content.debris_pixels(pixels)}]")

    def write(self):
        """captions.txt, the GIF and the README's picture, once the session
        has written the pictures themselves."""
        names = [picture_name(i) + ".png" for i in range(1, len(self.captions) + 1)]
        with open(os.path.join(self.out, CAPTIONS), "w") as f:
            for name, caption in zip(names, self.captions):
                f.write(f"{name}  {caption}\n")
        paths = [os.path.join(self.out, name) for name in names]
        subprocess.run(["convert", "-delay", "80", "-loop", "0", *paths, "-resize", f"{GIF_WIDTH}x",
                        "-layers", "Optimize", os.path.join(self.out, GIF)], check=True)
        subprocess.run(["convert", paths[HIGHLIGHT - 1], "-resize", f"{SCREENSHOT_WIDTH}x",
                        os.path.join(self.out, SCREENSHOT)], check=True)


def shots_in_view(pixels):
    return tour_content.shot_pixels(pixels) >= tour_content.SHOTS_SEEN


def angles_to(point, eye=START_EYE):
    d = np.asarray(point, dtype=float) - np.asarray(eye, dtype=float)
    return math.atan2(d[0], d[2]), math.atan2(d[1], math.hypot(d[0], d[2]))


def turn_to(session, yaw, pitch):
    """Turns to these angles, to the nearest mouse pixel; returns the turn
    made."""
    dx = round(((float(session.yaw) - yaw + math.pi) % (2 * math.pi) - math.pi) * 1000)
    dy = round((float(session.pitch) - pitch) * 1000)
    session.turn(dx, dy)
    return dx, dy


def shoot_nearest_target(session, rec, row):
    """The plain shot: one target fewer than in row, and its debris on the
    floor.  False when the turret's shots came first, taking more."""
    turret_first = []

    def landed(pixels):
        shares, _ = tour_content.emptied(row, pixels)
        if len(shares) > 1 or tour_content.row_gone(row, pixels):
            turret_first.append(shares)
            return True
        debris = tour_content.debris_pixels(pixels) - tour_content.debris_pixels(row)
        return (tour_content.one_target_fewer(row, pixels) and
                debris >= tour_content.ONE_TARGET_DEBRIS)

    session.click(1)
    rec.shot(tour_content.PLAIN_SHOT, landed)
    if turret_first:
        log(f"the turret's shots came first: the row's silhouette lost {turret_first[0]}")
    return not turret_first


def aim_exploding_shot(session):
    """Aims at AIR_TARGET, above its middle by what the shot drops on the
    way; returns the turn made and where the shot will burst, from the
    game's own flight followed pass by pass with every target in its way."""
    target = np.array(AIR_TARGET)
    passes = float(np.linalg.norm(target - START_EYE)) / EXPLODING_SPEED
    aim = target + (0.0, SHOT_GRAVITY * passes * passes / 2, 0.0)
    turn = turn_to(session, *angles_to(aim))
    stops, burst = simulate_exploding_shot(START_EYE, float(session.yaw), float(session.pitch),
                                           AIR_TARGETS + ROW_TARGETS)
    check(bool(stops) and np.allclose(stops[0][0], target),
          f"the exploding shot aimed at {AIR_TARGET} would stop in {stops[:1]}")
    return turn, burst


def burst_in_view(pixels):
    """Many shots apart: a cloud, not the one shot fired."""
    return tour_content.shot_specks(pixels) >= tour_content.BURST_SPECKS


def fire_exploding_shot(session, rec):
    """The burst, looked at where it happens, after the plain shot's
    picture: its shots fly everywhere and take targets of the row too.
    False when it showed too late to be told from the turret's shots.
    Returns to the view it started from."""
    aimed, burst = aim_exploding_shot(session)
    session.click(3)
    looked = turn_to(session, *angles_to(burst))

    def late():
        return session.since_start() >= TURRET_QUIET_SECONDS

    rec.shot(tour_content.BURST, lambda pixels: late() or burst_in_view(pixels))
    session.turn(-aimed[0] - looked[0], -aimed[1] - looked[1])
    if late():
        log(f"the burst's picture came {session.since_start():.1f} s in: the turret may be "
            "firing")
        return False
    return True


def tour(session, rec):
    """Plays one game from the start position, then walks; False when it
    turned out too slow for the turret, which starts firing about ten
    seconds in and takes every target a second later."""
    session.open()
    rec.keep("start: the brick wall to the left, the row of targets ahead", session.wait_landed())
    turn_to(session, angles_to(NEAREST_TARGET)[0], 0.0)
    rec.shot(tour_content.ROW)
    row = rec.last
    if not shoot_nearest_target(session, rec, row):
        return False
    if not fire_exploding_shot(session, rec):
        return False

    # Back to the row before the turret fires: its shots pass the start on
    # their way to the row, which takes them in view for most of two
    # seconds; no turn in between costs frames of that.
    turn = turn_to(session, angles_to(TURRET)[0], 0.0)
    rec.shot("turned around: the turret far off")
    session.turn(-turn[0], 0)
    rec.shot(tour_content.STREAM, shots_in_view)
    rec.shot(tour_content.ARRIVE,
             lambda pixels: shots_in_view(pixels) and tour_content.row_gone(row, pixels))

    turn_to(session, START_YAW - LOOK_RIGHT, 0.0)
    rec.shot("looking right: open floor")
    turn_to(session, START_YAW + LOOK_LEFT, 0.0)
    rec.shot("looking left: the wall and the big brick box")
    turn_to(session, START_YAW, 0.0)
    session.hold("w", WALK / 2)
    rec.shot("walking past the wall")
    session.hold("w", WALK / 2)
    session.turn(-QUARTER_TURN)
    rec.shot(tour_content.ROW_GONE,
             lambda pixels: (not shots_in_view(pixels) and
                             tour_content.debris_pixels(pixels) >= tour_content.ROW_DEBRIS),
             at_rest=True)
    return True


def clear_old_output(out):
    for name in os.listdir(out):
        if name.startswith("tour_") or name in (CAPTIONS, GIF, SCREENSHOT):
            os.remove(os.path.join(out, name))


def play(game_path, out):
    """One game of the tour in a fresh working directory and X server: its
    recorder, or None when the game must be played again."""
    clear_old_output(out)
    workdir = os.path.join(out, "run")
    prepare_workdir(workdir, os.path.dirname(game_path))
    server = XServer(os.path.join(out, "xvfb.log")).start()
    session = Session(Game(game_path, workdir), server, out)
    rec = Recorder(session, out)
    try:
        played = tour(session, rec)
        code = session.close(timeout=30.0)
        check(code == 0, f"the game closed with status {code}")
    finally:
        session.shutdown()
        server.stop()
    return rec if played else None


def main():
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--game", required=True, type=game_binary,
                        help="the game binary (build/run/fps_demo); its assets sit beside it")
    parser.add_argument("--out", required=True, type=directory_path,
                        help="where the pictures go")
    args = parser.parse_args()

    out = args.out
    os.makedirs(out, exist_ok=True)
    try:
        for number in range(1, GAMES + 1):
            rec = play(args.game, out)
            if rec is not None:
                break
            log(f"game {number} of {GAMES} was too slow for the turret")
        else:
            raise ScenarioFailed(f"in {GAMES} games the tour's own shots never came before the "
                                 "turret's")
    except ScenarioFailed as failure:
        log(f"tour failed: {failure}")
        return 1
    rec.write()
    print(f"Tour pictures: {out} (tour_01.png .. tour_{len(rec.captions):02d}.png, {GIF}, "
          f"{SCREENSHOT})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
