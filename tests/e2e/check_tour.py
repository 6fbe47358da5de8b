#!/usr/bin/python3
"""check_tour.py - judges what the demo tour left in its folder.

    check_tour.py DIR [-- COMMAND ...]

With a command, runs it first (the tour itself, or scripts/run_game.sh
without a display) and requires exit status 0.  Then DIR must hold every
picture captions.txt lists, each an image unlike its neighbours, tour.gif
with one frame per picture, and screenshot.png 1300 pixels wide (the
README's picture).  Needs only ImageMagick, no display.
"""

import os
import subprocess
import sys

CAPTIONS = "captions.txt"
GIF = "tour.gif"
SCREENSHOT = "screenshot.png"
SCREENSHOT_WIDTH = 1300


class TourFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TourFailed(message)


def listed_pictures(folder):
    path = os.path.join(folder, CAPTIONS)
    check(os.path.isfile(path), f"no {CAPTIONS}")
    with open(path) as f:
        names = [line.split()[0] for line in f if line.strip()]
    check(names, f"{CAPTIONS} lists no picture")
    return names


def frames(path):
    """(width, height) of each frame of an image file, or [] when it does
    not decode."""
    result = subprocess.run(["identify", "-format", "%w %h\n", path], capture_output=True,
                            text=True)
    if result.returncode != 0:
        return []
    return [tuple(int(v) for v in line.split()) for line in result.stdout.splitlines()]


def pixels(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout


def check_folder(folder):
    names = listed_pictures(folder)
    previous = None
    for name in names:
        path = os.path.join(folder, name)
        check(os.path.isfile(path), f"{name} is listed but missing")
        check(len(frames(path)) == 1, f"{name} is not a picture")
        current = pixels(path)
        check(previous is None or current != previous[1],
              f"{name} shows the same picture as {previous and previous[0]}")
        previous = (name, current)
    gif = frames(os.path.join(folder, GIF))
    check(len(gif) == len(names), f"{GIF} has {len(gif)} frames for {len(names)} pictures")
    screenshot = frames(os.path.join(folder, SCREENSHOT))
    check(len(screenshot) == 1 and screenshot[0][0] == SCREENSHOT_WIDTH,
          f"{SCREENSHOT} is {screenshot}, expected one picture {SCREENSHOT_WIDTH} wide")
    return len(names)


def main(argv):
    folder = argv[1] if len(argv) > 1 else ""
    command = argv[3:] if len(argv) > 3 and argv[2] == "--" else None
    if not folder or (len(argv) > 2 and command is None):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        if command:
            code = subprocess.run(command).returncode
            check(code == 0, f"{' '.join(command)} exited with status {code}")
        count = check_folder(folder)
    except TourFailed as failure:
        print(f"tour check FAILED: {failure}", flush=True)
        return 1
    print(f"tour check passed: {count} pictures, each unlike the one before, {GIF}, "
          f"{SCREENSHOT} in {folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
