#!/usr/bin/python3
"""check_tour.py - judges what the demo tour left in its folder.

With a command after --, runs it first (the tour itself, or
scripts/run_game.sh without a display) and requires exit status 0.  Then
the folder must hold every picture captions.txt lists, each a full-screen
image unlike the one before, tour.gif with one frame per picture, and
screenshot.png 1300 pixels wide (the README's picture); and every picture
whose caption makes a claim its pixels can show must show it: the burst's
cloud of shots, one target fewer after the plain shot and its debris on
the floor, the turret's shots in both its pictures and the row gone as
they arrive, and the row's debris at the end (tour_content.py reads them).
Every failing claim is named.  Needs ImageMagick and numpy, no display.
"""

import argparse
import os
import subprocess
import sys

import numpy as np

sys.dont_write_bytecode = True
import tour_content  # noqa: E402
from tour_content import (  # noqa: E402
    ARRIVE, BURST, BURST_SPECKS, HEIGHT, ONE_TARGET_DEBRIS, PLAIN_SHOT, ROW, ROW_DEBRIS,
    ROW_LEFT, ROW_GONE, SHOTS_SEEN, STREAM, WIDTH)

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
    """(file name, caption) of each line of captions.txt."""
    path = os.path.join(folder, CAPTIONS)
    check(os.path.isfile(path), f"no {CAPTIONS} in {folder}")
    with open(path) as f:
        pictures = [tuple(line.rstrip("\n").split("  ", 1)) for line in f if line.strip()]
    check(pictures, f"{CAPTIONS} lists no picture")
    check(all(len(p) == 2 for p in pictures), f"{CAPTIONS} has a line without a caption")
    return pictures


def frames(path):
    """(width, height) of each frame of an image file, or [] when it does
    not decode."""
    result = subprocess.run(["identify", "-format", "%w %h\n", path], capture_output=True,
                            text=True)
    if result.returncode != 0:
        return []
    return [tuple(int(v) for v in line.split()) for line in result.stdout.splitlines()]


def pixels(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(HEIGHT, WIDTH, 3)


def check_files(folder, pictures):
    """Every picture there, full-screen, unlike the one before; the GIF and
    the README's picture.  Returns each caption's pixels."""
    shown = {}
    previous = None
    for name, caption in pictures:
        path = os.path.join(folder, name)
        check(os.path.isfile(path), f"{name} is listed but missing")
        size = frames(path)
        check(size == [(WIDTH, HEIGHT)],
              f"{name} is {size}, expected one {WIDTH} x {HEIGHT} picture")
        current = pixels(path)
        check(previous is None or not np.array_equal(current, previous[1]),
              f"{name} shows the same picture as {previous and previous[0]}")
        previous = (name, current)
        shown[caption] = (name, current)
    gif = frames(os.path.join(folder, GIF))
    check(len(gif) == len(pictures), f"{GIF} has {len(gif)} frames for {len(pictures)} pictures")
    screenshot = frames(os.path.join(folder, SCREENSHOT))
    check(len(screenshot) == 1 and screenshot[0][0] == SCREENSHOT_WIDTH,
          f"{SCREENSHOT} is {screenshot}, expected one picture {SCREENSHOT_WIDTH} wide")
    return shown


def burst_claim(shown):
    name, picture = shown[BURST]
    specks = tour_content.shot_specks(picture)
    return specks >= BURST_SPECKS, (f"{name} should show the burst's cloud of shots: {specks} "
                                    f"shot-coloured specks, {BURST_SPECKS} at least")


def shots_claim(caption):
    def claim(shown):
        name, picture = shown[caption]
        count = tour_content.shot_pixels(picture)
        return count >= SHOTS_SEEN, (f"{name} should show the turret's shots: {count} "
                                     f"shot-coloured pixels, {SHOTS_SEEN} at least")
    return claim


def one_target_fewer_claim(shown):
    (row_name, row), (name, picture) = shown[ROW], shown[PLAIN_SHOT]
    shares, new = tour_content.emptied(row, picture)
    return tour_content.one_target_fewer(row, picture), (
        f"{name} should show one target fewer than {row_name}: {len(shares)} groups of columns "
        f"emptied (shares of their silhouettes {[round(x, 2) for x in shares]}), {new} newly "
        "filled")


def row_gone_claim(shown):
    (row_name, row), (name, picture) = shown[ROW], shown[ARRIVE]
    return tour_content.row_gone(row, picture), (
        f"{name} should show the row gone: less than {ROW_LEFT} of its brick in {row_name} "
        "left across the horizon")


def debris_claim(caption, least):
    def claim(shown):
        (row_name, row), (name, picture) = shown[ROW], shown[caption]
        debris = tour_content.debris_pixels(picture) - tour_content.debris_pixels(row)
        return debris >= least, (f"{name} should show debris on the floor: {debris} debris "
                                 f"pixels more than {row_name}, {least} at least")
    return claim


# Every claim a caption makes that the pixels can show: the captions it
# needs, and the judgment (verdict, what was seen).
CLAIMS = [
    ((BURST,), burst_claim),
    ((ROW, PLAIN_SHOT), one_target_fewer_claim),
    ((ROW, PLAIN_SHOT), debris_claim(PLAIN_SHOT, ONE_TARGET_DEBRIS)),
    ((STREAM,), shots_claim(STREAM)),
    ((ARRIVE,), shots_claim(ARRIVE)),
    ((ROW, ARRIVE), row_gone_claim),
    ((ROW, ROW_GONE), debris_claim(ROW_GONE, ROW_DEBRIS)),
]


def failed_claims(shown):
    """What each failing claim's picture shows instead; all of them, so
    that one run names every picture that says more than it shows."""
    failures = []
    for captions, claim in CLAIMS:
        missing = [caption for caption in captions if caption not in shown]
        if missing:
            failures.append(f"no picture captioned {missing}")
            continue
        verdict, seen = claim(shown)
        if not verdict:
            failures.append(seen)
    return sorted(set(failures), key=failures.index)


def main(argv):
    parser = argparse.ArgumentParser(
        description="Judges the demo tour's pictures; with a command after --, runs it first.",
        usage="%(prog)s [-h] FOLDER [-- COMMAND ...]")
    parser.add_argument("folder", metavar="FOLDER",
                        help="where the tour left its pictures (build/tour)")
    parser.add_argument("command", nargs="*", default=[], metavar="COMMAND",
                        help="after --: a command that plays the tour, required to exit 0")
    args = parser.parse_args(argv)
    if args.command and "--" not in argv:
        parser.error(f"unrecognized arguments: {' '.join(args.command)} (a command goes after --)")
    # Without a command the folder must be there; a command makes it.
    if not args.command and not os.path.isdir(args.folder):
        parser.error(f"argument FOLDER: no such folder: {args.folder}")
    try:
        if args.command:
            try:
                code = subprocess.run(args.command).returncode
            except OSError as error:
                raise TourFailed(f"cannot run {args.command[0]}: {error.strerror}")
            check(code == 0, f"{' '.join(args.command)} exited with status {code}")
        pictures = listed_pictures(args.folder)
        failures = failed_claims(check_files(args.folder, pictures))
    except TourFailed as failure:
        failures = [str(failure)]
    for failure in failures:
        print(f"tour check FAILED: {failure}", flush=True)
    if failures:
        return 1
    print(f"tour check passed: {len(pictures)} pictures, each unlike the one before and showing "
          f"what its caption claims, {GIF}, {SCREENSHOT} in {args.folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
