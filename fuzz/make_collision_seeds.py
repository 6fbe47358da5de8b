#!/usr/bin/env python3
"""Writes the seed scenes of fuzz_collision into fuzz/corpus/collision/, in
the input format that fuzz/fuzz_collision.cpp reads: unusual boxes beside a
wall of the game's bricks, with shots on, inside and one float beside every
face; hits that write before the struck instance, into other objects, into
an object listed twice, several times at once, and that grow the struck
object; the game's targets beside classes derived from the game's own;
shots at rest; and scenes of several passes with changes between them, a
removal met by an append, a wall rebuilt in place as another class, and a
lowered lists' budget."""
import argparse
import math
import pathlib
import struct

ODD_VALUES = [0.0, "-0", "denorm", 1e-30, -1e-30, 2e-30, 1e20, -1e20, "max", "-max",
            math.inf, -math.inf, "nan", 4096.0, 4097.0, 0.1]
COLLIDABLE = 1
BLOCK, ASKER, DERIVED_WALL, DERIVED_TARGET, WALL, TARGETS = range(6)
SCRIPTED = (BLOCK, ASKER, DERIVED_WALL, DERIVED_TARGET)
MOVE, ERASE, APPEND, SCALE, GROW, COPY, FLIP_COLLIDABLE, CLEAR_SHOTS, REBUILD = range(9)
FLYING, AT_REST, NEGATIVE_ZERO_X, NEGATIVE_ZERO_Z = range(4)
MAX_RUNS = 4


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


def rel(offset):
    """An instance byte counted from the struck index: rel(0) is the struck
    instance, rel(-1) the one before it."""
    return 0xC0 + offset


def shot_list(shots, velocity=FLYING):
    """shots: points, or (object, instance, kx, ky, kz) for a shot near a
    box; all with the one velocity."""
    out = bytes([len(shots)])
    for shot in shots:
        if isinstance(shot, tuple) and len(shot) == 5:
            out += bytes([1 | velocity << 1]) + bytes(shot)
        else:
            out += bytes([velocity << 1]) + point(shot)
    return out


def write(kind, obj, *args):
    """A write of a hit script, or a change between passes: its kind, the
    object, then instance bytes and at most one point, in the target's
    order."""
    out = bytes([kind, obj])
    for arg in args:
        out += point(arg) if isinstance(arg, tuple) else bytes([arg])
    return out


def obj(cls, scale, centres, script=(), runs=MAX_RUNS, collidable=True):
    """One object; a scripted class carries its hit script (writes)."""
    out = bytes([(COLLIDABLE if collidable else 0) | cls << 1]) + point(scale)
    out += bytes([len(centres)]) + b"".join(point(c) for c in centres)
    if cls in SCRIPTED:
        out += bytes([len(script), runs - 1]) + b"".join(script)
    return out


def scene(objects, shots, budget=None, passes=(), listings=(), standing=0, velocity=FLYING):
    """objects: obj(...) each; listings: (object, place) listed again;
    standing: 1 + the targets instance stood on.  The budget byte and the
    passes ((changes, shots) each) are written only when given."""
    out = bytes([len(objects)]) + b"".join(objects)
    out += bytes([len(listings)]) + b"".join(bytes(pair) for pair in listings)
    out += bytes([standing]) + shot_list(shots, velocity)
    if budget is None and not passes:
        return out
    out += bytes([budget or 0, len(passes)])
    for changes, pass_shots in passes:
        out += bytes([len(changes)]) + b"".join(changes) + shot_list(pass_shots)
    return out


def bricks():
    """A slab of 2-unit bricks, x 0..14, y -6..6, z 0: 56 boxes."""
    return [(x, y, 0) for x in range(0, 16, 2) for y in range(-6, 8, 2)]


def wall():
    return obj(WALL, (2, 2, 2), bricks())


def around(boxes, per_object=8):
    """Shots on and one float beside the faces of the first boxes of each
    object; boxes: the centres of each object, in order."""
    shots = []
    for o, centres in enumerate(boxes):
        for i in range(min(len(centres), 3)):
            for k in (0, 1, 2, 3, 5, 7, 8, 4)[:per_object]:
                shots.append((o, i, k, (k * 5) % 9, (k * 7) % 9))
    return shots[:64]


# Unusual boxes in plain blocks beside the game's wall: (scale, centres) each.
UNUSUAL = {
    "tiny_box_ending_below_zero": [((2e-30, 2, 2), [(-1e-30, 0, 0)])],
    "far_box_beside_bricks": [((2, 2, 2), [(1e20, 0, 0), (0, 0, -1e20), (4, 0, 0)])],
    "zero_and_negative_zero_scales": [((0, 2, 2), [(0, 0, 0)]), (("-0", 2, 2), [(2, 0, 0)])],
    "nan_and_infinite_centres_and_scales": [
        ((2, 2, 2), [("nan", 0, 0), (math.inf, 0, 0), (0, 0, 0)]),
        ((math.inf, 2, 2), [(0, 4, 0)]), (("nan", 2, 2), [(6, 0, 0)])],
    "boxes_at_the_ends_of_float": [
        ((2, 2, 2), [("max", 0, 0), ("-max", 0, 0), (0, "max", 0)]),
        (("max", "max", "max"), [(5, 5, 5)])],
    "subnormal_boxes": [
        (("denorm", "denorm", "denorm"), [(0, 0, 0), ("denorm", 0, 0)]),
        ((0.1, 0.1, 0.1), [(0.1, 0.1, 0.1), (-0.1, 0, 0)])],
}


def unusual_boxes(boxes):
    objects = [obj(BLOCK, scale, centres) for scale, centres in boxes] + [wall()]
    return scene(objects, around([centres for _, centres in boxes] + [bricks()]))


P0, P1, P2, P3 = (0, 0, 0), (10, 0, 0), (20, 0, 0), (30, 0, 0)
BIG = (4, 4, 4)


def targets_removed_beside_an_object_that_answers_itself():
    """The game's targets, two of them at one place, beside an object that
    answers for itself, a block that is not collidable and the wall."""
    boxes = [[(0, 0, 0), (1, 1, 1), (0, 0, 0), (6, 0, 0)], [(2, 0, 0), (8, 0, 0)], [(0, 0, 0)],
             bricks()]
    objects = [obj(TARGETS, BIG, boxes[0]), obj(ASKER, (3, 3, 3), boxes[1]),
               obj(BLOCK, (2, 2, 2), boxes[2], collidable=False), wall()]
    return scene(objects, around(boxes))


def hit_moves_an_earlier_instance():
    """The struck box's predecessor leaves for 30: the next shot at 0 finds
    nothing, the one at 30 strikes it there."""
    script = [write(MOVE, 0, rel(-1), P3)]
    return scene([obj(BLOCK, BIG, [P0, P1], script)], [P1, P0, P3])


def hit_erases_an_earlier_instance_and_appends():
    """Index 0 goes and the count comes back: the struck box is now index 0."""
    script = [write(ERASE, 0, rel(-1)), write(APPEND, 0, P3)]
    return scene([obj(BLOCK, BIG, [P0, P1], script, runs=1)], [P1, P0, P1, P3])


def hit_writes_other_objects():
    """A hit moves a box of a second block, erases one of a wall derived
    from the game's, and rescales a third object that answers for itself;
    the later shots must see all three."""
    script = [write(MOVE, 1, 0, P3), write(ERASE, 2, 0), write(SCALE, 3, (1, 1, 1))]
    objects = [obj(BLOCK, BIG, [P0], script, runs=1), obj(BLOCK, BIG, [P2]),
               obj(DERIVED_WALL, BIG, [P1, (40, 0, 0)]), obj(ASKER, BIG, [(1.5, 10, 0)]),
               wall()]
    return scene(objects, [P0, P2, P3, P1, (40, 0, 0), (1.5, 10, 0), (0, 10, 0)])


def removing_object_listed_twice():
    """Listed twice, after the wall and before it, a removing block is asked
    again at its second place: the second shot at a must find nothing, not
    the box that moved down to index 0."""
    a, b = (0, 20, 0), (10, 20, 0)
    objects = [obj(BLOCK, BIG, [a, b], [write(ERASE, 0, rel(0))]), wall()]
    return scene(objects, [a, a, b], listings=[(0, 2)])


def targets_listed_twice():
    """The game's targets, listed twice, the player standing on the last
    one: each shot takes one target, bursts its fragments and moves the
    standing down; the second shot at a target's place finds none."""
    a, b, c = (0, 50, 0), (100, 50, 0), (200, 50, 0)
    objects = [obj(TARGETS, (15, 10, 15), [a, b, c]), wall(), obj(BLOCK, BIG, [b])]
    return scene(objects, [a, a, b, b], listings=[(0, 2)], standing=3)


def hit_grows_the_struck_object():
    """Each hit doubles the struck object's scale, moves the struck box and
    adds one ahead: shots that would have missed the small box strike the
    grown ones, in the same pass."""
    def at(x, z):
        return (x, 20, z)
    script = [write(GROW, 0), write(APPEND, 0, at(0, 6)), write(MOVE, 0, rel(0), at(0, 3))]
    shots = [at(0, 0), at(1.5, 0), at(0, 6), at(3, 3), at(0, 3), at(7, 0)]
    return scene([obj(BLOCK, (2, 2, 2), [at(0, 0)], script), wall()], shots)


def derived_classes_beside_the_games():
    """The game's targets and wall beside a wall and a target derived from
    them: the derived wall's hit moves a brick of the game's wall and a
    target, the derived target's erases a game target and flips the derived
    wall's collidable flag, every write seen by the next shot."""
    wall_script = [write(MOVE, 3, 0, (40, 40, 0)), write(MOVE, 0, 1, (30, 0, 0))]
    target_script = [write(ERASE, 0, 0), write(FLIP_COLLIDABLE, 1), write(COPY, 2, 0, rel(0))]
    objects = [obj(TARGETS, (15, 10, 15), [(30, 30, 0), (60, 0, 0)]),
               obj(DERIVED_WALL, BIG, [(-20, 0, 0)], wall_script),
               obj(DERIVED_TARGET, BIG, [(-40, 0, 0), (-50, 0, 0)], target_script),
               wall()]
    shots = [(-20, 0, 0), (0, 0, 0), (40, 40, 0), (30, 0, 0), (-50, 0, 0), (-20, 0, 0),
             (30, 30, 0), (-50, 0, 0), (60, 0, 0)]
    return scene(objects, shots, listings=[(2, 0)], standing=2)


def shots_at_rest_in_the_wall():
    """Shots resting in the wall, struck again each pass; those of velocity
    -0 are not at rest bit for bit and must be stopped."""
    shots = [(0, 0, 4, 4, 4), (0, 9, 4, 4, 4), (1, 0, 4, 4, 4)]
    passes = [([], [])]
    objects = [wall(), obj(BLOCK, BIG, [(40, 0, 0)], [write(MOVE, 0, 0, (40, 0, 0))])]
    out = {}
    for name, velocity in (("at_rest", AT_REST), ("negative_zero", NEGATIVE_ZERO_X)):
        out[f"shots_{name}_in_the_wall"] = scene(objects, shots, 0, passes, velocity=velocity)
    return out


def removal_met_by_an_append():
    """Two targets at a, one at b; a hit removes the struck one and appends
    one at s, so the count holds and the struck slot keeps its bits.  Shots
    in a, b and s in one pass, then again after the targets are moved."""
    a, b, s = (0, 0, 0), (10, 0, 0), (20, 0, 0)
    script = [write(ERASE, 0, rel(0)), write(APPEND, 0, s)]
    objects = [obj(BLOCK, (2, 2, 2), [a, a, b], script, runs=4), wall()]
    moves = [write(MOVE, 0, 0, b), write(COPY, 0, 0, 1), write(APPEND, 0, a)]
    return scene(objects, [a, b, s], 0, [(moves, [a, b, s, (0, 1, 4, 4, 4)])])


def changes_between_passes():
    """Targets that vanish when struck beside the bricks: every kind of
    change between passes, a new scale alone among them, shots resting in
    the bricks struck again each pass, and a pass with every shot cleared."""
    targets = [(x, 3, 0) for x in range(0, 12, 3)]
    objects = [obj(TARGETS, (2, 2, 2), targets),
               obj(ASKER, (3, 3, 3), [(2, 6, 0)]),
               wall()]
    first = [(0, 0, 4, 4, 4), (0, 1, 4, 4, 4), (2, 0, 4, 4, 4), (2, 5, 4, 4, 4), (2, 9, 4, 4, 4)]
    passes = [
        ([write(MOVE, 2, 3, (4, 3, 0)), write(ERASE, 0, 0), write(APPEND, 0, (1, 1, 0)),
          write(COPY, 2, 0, 7)],
         [(0, 0, 4, 4, 4), (4, 3, 0), (1, 1, 0)]),
        ([write(SCALE, 2, (3, 3, 3)), write(GROW, 1)], [(0.75, 0.75, 0), (2, 8, 0)]),
        ([write(FLIP_COLLIDABLE, 1), bytes([CLEAR_SHOTS])], []),
        ([write(FLIP_COLLIDABLE, 0), write(SCALE, 0, (4, 4, 4)), write(APPEND, 0, (6, 3, 0)),
          write(FLIP_COLLIDABLE, 0)], [(6, 3, 0), (0, 0, 4, 4, 4)]),
    ]
    return scene(objects, first, 0, passes)


def wall_rebuilt_in_place():
    """Shots resting in the bricks, struck every pass: after the wall is
    rebuilt as a class whose hit must be called, at the same address, they
    strike it there; then it is the game's wall again."""
    resting = [(0, 0, 4, 4, 4), (0, 9, 4, 4, 4)]
    rebuild = [bytes([REBUILD, 0])]
    return scene([wall()], resting, 0, [(rebuild, [(0, 20, 4, 4, 4)]), (rebuild, [])],
                 velocity=AT_REST)


def past_the_lists_budget():
    """The bricks with room in the lists for eight of them: the rest are
    asked from the outside list; targets there are struck, retired and
    rebuilt, then moved into the bricks' cells."""
    targets = [(x, 0, 2) for x in range(0, 16, 2)]
    objects = [wall(), obj(TARGETS, (2, 2, 2), targets)]
    first = around([bricks(), targets])
    passes = [([write(MOVE, 1, 2, (1, 1, 0))], [(1, 0, 4, 4, 4), (1, 1, 4, 4, 4), (1, 1, 0)]),
              ([write(APPEND, 0, (40, 0, 0))], [(40, 0, 0), (1, 3, 4, 4, 4)])]
    return scene(objects, first, 9, passes)


def main():
    argparse.ArgumentParser(description=__doc__).parse_args()
    folder = pathlib.Path(__file__).resolve().parent / "corpus" / "collision"
    folder.mkdir(parents=True, exist_ok=True)
    seeds = {name: unusual_boxes(boxes) for name, boxes in UNUSUAL.items()}
    for make in (targets_removed_beside_an_object_that_answers_itself,
                 hit_moves_an_earlier_instance, hit_erases_an_earlier_instance_and_appends,
                 hit_writes_other_objects, removing_object_listed_twice, targets_listed_twice,
                 hit_grows_the_struck_object, derived_classes_beside_the_games,
                 removal_met_by_an_append, changes_between_passes, wall_rebuilt_in_place,
                 past_the_lists_budget):
        seeds[make.__name__] = make()
    seeds.update(shots_at_rest_in_the_wall())
    for name, data in seeds.items():
        (folder / f"{name}.bin").write_bytes(data)


if __name__ == "__main__":
    main()
