#!/usr/bin/env python3
"""Writes the seed scenes of fuzz_collision into fuzz/corpus/collision/, in
the input format that fuzz/fuzz_collision.cpp reads: unusual boxes beside a
slab of bricks, with shots on, inside and one float beside every face."""
import argparse
import math
import pathlib
import struct

ODD_VALUES = [0.0, "-0", "denorm", 1e-30, -1e-30, 2e-30, 1e20, -1e20, "max", "-max",
            math.inf, -math.inf, "nan", 4096.0, 4097.0, 0.1]
COLLIDABLE, REMOVES, ASKS = 1, 2, 4


def number(x):
    if isinstance(x, str):
        return bytes([0x80 + ODD_VALUES.index(x)])
    if x in ODD_VALUES and not (x == 0.0 and math.copysign(1, x) < 0):
        return bytes([0x80 + ODD_VALUES.index(x)])
    if math.isfinite(x) and x * 4 == int(x * 4) and -64 <= x * 4 < 64:
        return bytes([int(x * 4) + 64])
    return b"\xff" + struct.pack("<f", x)


def point(p):
    return b"".join(number(v) for v in p)


def scene(objects, shots):
    out = bytes([len(objects)])
    for flags, scale, centres in objects:
        out += bytes([flags]) + point(scale) + bytes([len(centres)])
        out += b"".join(point(c) for c in centres)
    out += bytes([len(shots)])
    for shot in shots:
        if isinstance(shot, tuple) and len(shot) == 5:  # (object, instance, kx, ky, kz)
            out += bytes([1]) + bytes(shot)
        else:
            out += bytes([0]) + point(shot)
    return out


def bricks():
    """A slab of 2-unit bricks, x 0..14, y -6..6, z 0: 56 boxes."""
    return [(x, y, 0) for x in range(0, 16, 2) for y in range(-6, 8, 2)]


def around(objects, per_object=8):
    """Shots on and one float beside the faces of the first boxes."""
    shots = []
    for o, (_, _, centres) in enumerate(objects):
        for i in range(min(len(centres), 3)):
            for k in (0, 1, 2, 3, 5, 7, 8, 4)[:per_object]:
                shots.append((o, i, k, (k * 5) % 9, (k * 7) % 9))
    return shots[:64]


SEEDS = {
    "tiny_box_ending_below_zero": [
        (COLLIDABLE, (2e-30, 2, 2), [(-1e-30, 0, 0)]), (COLLIDABLE, (2, 2, 2), bricks())],
    "far_box_beside_bricks": [
        (COLLIDABLE, (2, 2, 2), [(1e20, 0, 0), (0, 0, -1e20), (4, 0, 0)]),
        (COLLIDABLE, (2, 2, 2), bricks())],
    "zero_and_negative_zero_scales": [
        (COLLIDABLE, (0, 2, 2), [(0, 0, 0)]), (COLLIDABLE, ("-0", 2, 2), [(2, 0, 0)]),
        (COLLIDABLE, (2, 2, 2), bricks())],
    "nan_and_infinite_centres_and_scales": [
        (COLLIDABLE, (2, 2, 2), [("nan", 0, 0), (math.inf, 0, 0), (0, 0, 0)]),
        (COLLIDABLE, (math.inf, 2, 2), [(0, 4, 0)]), (COLLIDABLE, ("nan", 2, 2), [(6, 0, 0)]),
        (COLLIDABLE, (2, 2, 2), bricks())],
    "targets_removed_beside_an_object_that_answers_itself": [
        (COLLIDABLE | REMOVES, (4, 4, 4), [(0, 0, 0), (1, 1, 1), (0, 0, 0), (6, 0, 0)]),
        (COLLIDABLE | ASKS, (3, 3, 3), [(2, 0, 0), (8, 0, 0)]),
        (0, (2, 2, 2), [(0, 0, 0)]), (COLLIDABLE, (2, 2, 2), bricks())],
    "boxes_at_the_ends_of_float": [
        (COLLIDABLE, (2, 2, 2), [("max", 0, 0), ("-max", 0, 0), (0, "max", 0)]),
        (COLLIDABLE, ("max", "max", "max"), [(5, 5, 5)]), (COLLIDABLE, (2, 2, 2), bricks())],
    "subnormal_boxes": [
        (COLLIDABLE, ("denorm", "denorm", "denorm"), [(0, 0, 0), ("denorm", 0, 0)]),
        (COLLIDABLE, (0.1, 0.1, 0.1), [(0.1, 0.1, 0.1), (-0.1, 0, 0)]),
        (COLLIDABLE, (2, 2, 2), bricks())],
}


def main():
    argparse.ArgumentParser(description=__doc__).parse_args()
    folder = pathlib.Path(__file__).resolve().parent / "corpus" / "collision"
    folder.mkdir(parents=True, exist_ok=True)
    for name, objects in SEEDS.items():
        (folder / f"{name}.bin").write_bytes(scene(objects, around(objects)))


if __name__ == "__main__":
    main()
