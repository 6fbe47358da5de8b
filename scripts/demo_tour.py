#!/usr/bin/python3
"""demo_tour.py - about twenty seconds of scripted play, recorded.

    demo_tour.py --game BINARY --out DIR

Runs the game (real assets, from the binary's directory) in a private X
server, looks around, walks down past the brick wall, turns to the row of
targets, shoots one, fires an exploding shot, then turns to the turret
until it fires and watches its shots clear the row.  Writes tour_NN.png at
each step, captions.txt naming them, tour.gif of them all, and
screenshot.png (a 1300 pixel wide picture for the README), and prints the
folder.  Exit status 0 only when the game closed with status 0.

The tour plays through names the scenarios use themselves (imported from
scenarios.py, and the Session methods they call), so a change of the
harness that breaks the tour breaks a scenario too; only the check of
--game comes from the harness, shared with the benchmarks.  Each picture waits for a frame that differs from the picture before
it; the pauses between moves only space the pictures for the viewer.
"""

import argparse
import math
import os
import subprocess
import sys
import time

import numpy as np

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Run from the source tree: leave no __pycache__ behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(repo, "tests", "e2e"))

from harness import directory_path, game_binary  # noqa: E402
from scenarios import (  # noqa: E402
    REST_FRAMES, Game, ScenarioFailed, Session, XServer, check, log, next_look,
    prepare_workdir, wait_for)

CAPTIONS = "captions.txt"
GIF = "tour.gif"
SCREENSHOT = "screenshot.png"
SCREENSHOT_WIDTH = 1300
GIF_WIDTH = 650
# The README's picture: looking left at the wall and the big brick box.
HIGHLIGHT = 3
# Pictures of the row while the turret's shots arrive.
ROW_PICTURES = 3
# Pauses that space the pictures for the viewer (seconds).
BEAT = 0.8


def picture_name(number):
    return f"tour_{number:02d}"


class Recorder:
    def __init__(self, session, out):
        self.session = session
        self.out = out
        self.captions = []
        self.last = None

    def shot(self, caption):
        """A picture of a frame drawn after the last move that differs
        from the picture before it (nothing to wait for when the view has
        turned or moved; otherwise until something in it moves)."""
        def new_picture():
            pixels = next_look(self.session, frames=REST_FRAMES)
            return None if self.last is not None and np.array_equal(pixels, self.last) else pixels

        self.last = wait_for(f"a new picture for '{caption}'", new_picture)
        self.captions.append(caption)
        self.session.save(self.last, picture_name(len(self.captions)))
        log(f"picture {len(self.captions):02d}: {caption}")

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


def tour(session, rec):
    session.open()
    session.wait_landed()
    rec.shot("start: the brick wall to the left, the row of targets ahead")
    session.turn(500)
    rec.shot("looking right: open floor")
    session.turn(-1200)
    rec.shot("looking left: the wall and the big brick box")
    session.turn(700)

    # Down the east side of the scene, then face the row side-on.
    session.hold("w", 0.7)
    rec.shot("walking past the wall")
    session.hold("w", 0.8)
    session.turn(-1571)
    rec.shot("the row of targets, side-on")

    session.click(1)
    time.sleep(1.2)
    rec.shot("a plain shot: the target in the middle is gone, debris on the floor")

    session.turn(-320)
    session.click(3)
    time.sleep(0.9)
    rec.shot("an exploding shot, a second later")
    time.sleep(0.3)
    rec.shot("the burst's shots fly out")

    # The turret, far behind, starts firing about ten seconds in: the
    # picture after the quiet one waits for its shots to show.  The walk
    # went straight down -z from x 53, to z -100 or so.
    toward = math.atan2(100.0 - 53.0, 300.0 - (-100.0))
    turn = round(((float(session.yaw) - toward + math.pi) % (2 * math.pi) - math.pi) * 1000)
    session.turn(turn)
    rec.shot("turned around: the turret far off")
    rec.shot("its shots stream past")
    session.turn(-turn)
    for _ in range(ROW_PICTURES):
        rec.shot("the row again: the turret's shots arrive")
        time.sleep(BEAT)
    session.turn(0, 150)
    rec.shot("debris where the targets stood")


def clear_old_output(out):
    for name in os.listdir(out):
        if name.startswith("tour_") or name in (CAPTIONS, GIF, SCREENSHOT):
            os.remove(os.path.join(out, name))


def main():
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--game", required=True, type=game_binary,
                        help="the game binary (build/run/fps_demo); its assets sit beside it")
    parser.add_argument("--out", required=True, type=directory_path,
                        help="where the pictures go")
    args = parser.parse_args()

    game_path = args.game
    out = args.out
    os.makedirs(out, exist_ok=True)
    clear_old_output(out)
    workdir = os.path.join(out, "run")
    prepare_workdir(workdir, os.path.dirname(game_path))

    server = XServer(os.path.join(out, "xvfb.log")).start()
    session = Session(Game(game_path, workdir), server, out)
    rec = Recorder(session, out)
    try:
        tour(session, rec)
        code = session.close(timeout=30.0)
        check(code == 0, f"the game closed with status {code}")
    except ScenarioFailed as failure:
        log(f"tour failed: {failure}")
        return 1
    finally:
        session.shutdown()
        server.stop()
    rec.write()
    print(f"Tour pictures: {out} (tour_01.png .. tour_{len(rec.captions):02d}.png, {GIF}, "
          f"{SCREENSHOT})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
