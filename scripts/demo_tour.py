#!/usr/bin/python3
"""demo_tour.py - about twenty seconds of scripted play, recorded.

    demo_tour.py --game BINARY --out DIR

Runs the game (real assets, from the binary's directory) in a private X
server, looks around, walks down past the brick wall, turns to the row of
targets, shoots one, fires an exploding shot, then watches the turret clear
the row and turns to face the turret.  Writes tour_NN.png at each step,
tour.gif of them all, and screenshot.png (a 1300 pixel wide picture for the
README), and prints the folder.  Exit status 0 only when the game closed
with status 0.
"""

import argparse
import glob
import math
import os
import subprocess
import sys
import time

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Run from the source tree: leave no __pycache__ behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(repo, "tests", "e2e"))

from harness import (  # noqa: E402
    ScenarioFailed, Game, Session, XServer, check, game_binary, log, prepare_workdir, save_png)


class Recorder:
    def __init__(self, session, out):
        self.session = session
        self.out = out
        self.frames = []

    def shot(self, caption):
        self.session.settle()
        pixels = self.session.grab()
        self.frames.append((caption, pixels))
        log(f"picture {len(self.frames):02d}: {caption}")
        return pixels

    def write(self, highlight):
        paths = []
        for i, (caption, pixels) in enumerate(self.frames, start=1):
            path = os.path.join(self.out, f"tour_{i:02d}.png")
            save_png(pixels, path)
            paths.append(path)
        with open(os.path.join(self.out, "captions.txt"), "w") as f:
            for i, (caption, _) in enumerate(self.frames, start=1):
                f.write(f"tour_{i:02d}.png  {caption}\n")
        subprocess.run(["convert", "-delay", "80", "-loop", "0", *paths, "-resize", "650x",
                        "-layers", "Optimize", os.path.join(self.out, "tour.gif")], check=True)
        save_png(self.frames[highlight - 1][1], os.path.join(self.out, "screenshot.png"),
                 width=1300)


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
    session.key_down("w")
    time.sleep(0.7)
    session.key_up("w")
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
    for caption in ("an exploding shot, a second later", "the burst's shots fly out"):
        rec.shot(caption)
        time.sleep(0.3)

    # The turret, far behind, starts firing about ten seconds in.  The walk
    # went straight down -z from x 53, to z -100 or so.
    while session.since_open() < 10.5:
        time.sleep(0.1)
    toward = math.atan2(100.0 - 53.0, 300.0 - (-100.0))
    turn = round(((float(session.yaw) - toward + math.pi) % (2 * math.pi) - math.pi) * 1000)
    session.turn(turn)
    rec.shot("turned around: the turret far off, its shots streaming past")
    session.turn(-turn)
    while session.since_open() < 16.0:
        rec.shot("the row again: the turret's shots arrive")
        time.sleep(0.8)
    session.turn(0, 150)
    rec.shot("debris where the targets stood")


def main():
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--game", required=True, type=game_binary,
                        help="the game binary (build/run/fps_demo); its assets sit beside it")
    parser.add_argument("--out", required=True, help="where the pictures go")
    args = parser.parse_args()

    game_path = args.game
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    for old in glob.glob(os.path.join(out, "tour_*.png")):
        os.remove(old)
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
    rec.write(highlight=3)
    print(f"Tour pictures: {out} (tour_01.png .. tour_{len(rec.frames):02d}.png, tour.gif, "
          f"screenshot.png)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
