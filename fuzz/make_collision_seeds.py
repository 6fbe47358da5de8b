#!/usr/bin/env python3
"""Writes the seed scenes of fuzz_collision into fuzz/corpus/collision/, in
the input format that fuzz/fuzz_collision.cpp reads: unusual boxes beside a
slab of bricks, with shots on, inside and one float beside every face; and
scenes of several passes with changes between them, a removal met by an
append, and a lowered lists' budget."""
import argparse
import math
import pathlib
import struct

ODD_VALUES = [0.0, "-0", "denorm", 1e-30, -1e-30, 2e-30, 1e20, -1e20, "max", "-max",
            math.inf, -math.inf, "nan", 4096.0, 4097.0, 0.1]
COLLIDABLE, REMOVES, ASKS, APPENDS = 1, 2, 4, 8
MOVE, APPEND, ERASE, COPY, SCALE, FLIP_COLLIDABLE, CLEAR_SHOTS = range(7)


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


def shot_list(shots):
    out = bytes([len(shots)])
    for shot in shots:
        if isinstance(shot, tuple) and len(shot) == 5:  # (object, instance, kx, ky, kz)
            out += bytes([1]) + bytes(shot)
        else:
            out += bytes([0]) + point(shot)
    return out


def change(kind, *args):
    """A change between passes: its kind, then object and instance bytes,
    then at most one point, in the target's order."""
    out = bytes([kind])
    for arg in args:
        out += point(arg) if isinstance(arg, tuple) else bytes([arg])
    return out


def scene(objects, shots, budget=None, passes=()):
    """objects: (flags, scale, centres[, spawn]); the budget byte and the
    passes ((changes, shots) each) are written only when given, so the
    one-pass seeds keep their bytes."""
    out = bytes([len(objects)])
    for flags, scale, centres, *spawn in objects:
        out += bytes([flags]) + point(scale)
        if flags & APPENDS:
            out += point(spawn[0])
        out += bytes([len(centres)]) + b"".join(point(c) for c in centres)
    out += shot_list(shots)
    if budget is None and not passes:
        return out
    out += bytes([budget or 0, len(passes)])
    for changes, pass_shots in passes:
        out += bytes([len(changes)]) + b"".join(changes) + shot_list(pass_shots)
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


def removal_met_by_an_append():
    """Two targets at a, one at b; a hit removes the struck one and appends
    one at s, so the count holds and the struck slot keeps its bits.  Shots
    in a, b and s in one pass, then again after the targets are moved."""
    a, b, s = (0, 0, 0), (10, 0, 0), (20, 0, 0)
    objects = [(COLLIDABLE | REMOVES | APPENDS, (2, 2, 2), [a, a, b], s),
               (COLLIDABLE, (2, 2, 2), bricks())]
    moves = [change(MOVE, 0, 0, b), change(COPY, 0, 0, 1), change(APPEND, 0, a)]
    return scene(objects, [a, b, s], 0, [(moves, [a, b, s, (0, 1, 4, 4, 4)])])


def changes_between_passes():
    """Targets that vanish when struck beside the bricks: every kind of
    change between passes, a new scale alone among them, shots resting in
    the bricks struck again each pass, and a pass with every shot cleared."""
    targets = [(x, 3, 0) for x in range(0, 12, 3)]
    objects = [(COLLIDABLE | REMOVES, (2, 2, 2), targets),
               (COLLIDABLE | ASKS, (3, 3, 3), [(2, 6, 0)]),
               (COLLIDABLE, (2, 2, 2), bricks())]
    first = [(0, 0, 4, 4, 4), (0, 1, 4, 4, 4), (2, 0, 4, 4, 4), (2, 5, 4, 4, 4), (2, 9, 4, 4, 4)]
    passes = [
        ([change(MOVE, 2, 3, (4, 3, 0)), change(ERASE, 0, 0), change(APPEND, 0, (1, 1, 0)),
          change(COPY, 2, 0, 7)],
         [(0, 0, 4, 4, 4), (4, 3, 0), (1, 1, 0)]),
        ([change(SCALE, 2, (3, 3, 3))], [(0.75, 0.75, 0)]),
        ([change(FLIP_COLLIDABLE, 1), change(CLEAR_SHOTS)], []),
        ([change(FLIP_COLLIDABLE, 0), change(SCALE, 0, (4, 4, 4)), change(APPEND, 0, (6, 3, 0)),
          change(FLIP_COLLIDABLE, 0)], [(6, 3, 0), (0, 0, 4, 4, 4)]),
    ]
    return scene(objects, first, 0, passes)


def past_the_lists_budget():
    """The bricks with room in the lists for eight of them: the rest are
    asked from the outside list; targets there are struck, retired and
    rebuilt, then moved into the bricks' cells."""
    targets = [(x, 0, 2) for x in range(0, 16, 2)]
    objects = [(COLLIDABLE, (2, 2, 2), bricks()),
               (COLLIDABLE | REMOVES, (2, 2, 2), targets)]
    first = around(objects)
    passes = [([change(MOVE, 1, 2, (1, 1, 0))], [(1, 0, 4, 4, 4), (1, 1, 4, 4, 4), (1, 1, 0)]),
              ([change(APPEND, 0, (40, 0, 0))], [(40, 0, 0), (1, 3, 4, 4, 4)])]
    return scene(objects, first, 9, passes)


def main():
    argparse.ArgumentParser(description=__doc__).parse_args()
    folder = pathlib.Path(__file__).resolve().parent / "corpus" / "collision"
    folder.mkdir(parents=True, exist_ok=True)
    for name, objects in SEEDS.items():
        (folder / f"{name}.bin").write_bytes(scene(objects, around(objects)))
    for make in (removal_met_by_an_append, changes_between_passes, past_the_lists_budget):
        (folder / f"{make.__name__}.bin").write_bytes(make())


if __name__ == "__main__":
    main()
