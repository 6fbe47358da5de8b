"""scenarios.py - the end-to-end scenarios, one function each.

Each scenario starts the real game (sometimes twice) in its own working
directory and its own X server, plays it through X input and judges it by
its console output, its exit status and what it draws.  Scenarios that
measure positions or events from pixels run with key-coloured images (see
harness.KEYED_IMAGES); the start-up and picture checks use the real assets.

Coordinates are the game's: the player starts at eye (53, 2, 50) after a
short fall, looking along -z; facing -z, +x is to the right on screen.
"""

import contextlib
import math
import os
import random
import re
import time

import numpy as np

from harness import (
    FOCAL, FRAME_LIMIT, KEYED_IMAGES, RED, REST_FRAMES, RESET, ROW_TARGETS, SCREEN_H, SCREEN_W,
    SPAWNED_TARGET, START_EYE, START_YAW, TARGET_HALF, WALL_TOP, WALL_X, WALL_Z, FLOOR_Y, Game,
    ScenarioFailed, Session, XServer, black_mask, check, check_no_sanitizer_report,
    check_workers_run,
    check_output, check_start_output, clip_box, count_blobs, expected_output, frames_alike,
    landed_fix,
    locate_by_wall, log,
    magenta_mask, prepare_workdir, project, project_box, runs, strafe_to_x, wall_fix,
    yellow_mask)

SCENARIOS = {}


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


class Context:
    """What CMake tells the driver: the game's two builds (plain and with
    the statistics line), their run directory (the assets), a scratch
    directory, and the environment a sanitizer needs."""

    def __init__(self, binary, stats_binary, assets, work, game_env, sanitized):
        self.binary = binary
        self.stats_binary = stats_binary
        self.assets = assets
        self.work = work
        self.game_env = game_env
        # Sanitized builds start and stop more slowly (leak check at exit).
        self.close_limit = 20.0 if sanitized else 5.0

    def workdir(self, name):
        return os.path.join(self.work, name)

    @contextlib.contextmanager
    def server(self, name):
        server = XServer(os.path.join(self.work, name + "-xvfb.log")).start()
        try:
            yield server
        finally:
            server.stop()

    @contextlib.contextmanager
    def session(self, name, keyed=False, remove=(), replace=None, env=None, binary=None,
                closed=()):
        """A prepared working directory, a private X server and the game
        (the plain build unless binary says otherwise, started without the
        standard descriptors `closed`) in it, ready to open; everything is
        torn down afterwards."""
        workdir = self.workdir(name)
        images = dict(KEYED_IMAGES) if keyed else {}
        images.update(replace or {})
        prepare_workdir(workdir, self.assets, remove, images)
        game_env = dict(self.game_env, **(env or {}))
        with self.server(name) as server:
            session = Session(Game(binary or self.binary, workdir, game_env, closed), server,
                              os.path.join(workdir, "shots"))
            try:
                yield session
            finally:
                session.shutdown()

    def finish(self, session):
        """Close like the window's close button, then the common verdicts:
        status 0 promptly, the exact start-up text, no sanitizer report."""
        started = time.monotonic()
        code = session.close(timeout=60.0)
        took = time.monotonic() - started
        check(code == 0, f"exit status {code} after the close request, expected 0")
        check(took <= self.close_limit,
              f"took {took:.1f} s to close, limit {self.close_limit} s")
        check(check_start_output(session.game, session.game.workdir),
              "start-up output says the scene failed to initialise")
        check_no_sanitizer_report(session.game)


def wait_for(what, condition, limit=FRAME_LIMIT):
    """Asks condition() until it returns something truthy; fails after limit
    s.  Each condition waits for the frames it needs to look at itself."""
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value is not None and value is not False:
            return value
        check(time.monotonic() < deadline, f"timed out after {limit} s waiting for {what}")


def next_look(session, box=None, frames=1):
    """A look at the screen once frames new frames are on it."""
    session.wait_frames(frames)
    return session.grab(box)


def magenta_fraction(pixels):
    return float(magenta_mask(pixels).mean()) if pixels.size else 0.0


def box_pixels(pixels, box):
    x0, y0, x1, y1 = box
    return pixels[y0:y1, x0:x1]


# ---------------------------------------------------------------------------
# Start-up and shutdown


@scenario
def normal_start(ctx):
    """(a) The whole start-up text in scene order, the four workers
    running at their priority, the tiled floor under a black sky, and a
    prompt exit with status 0 on a close request."""
    with ctx.session("normal_start") as s:
        s.open()
        check_workers_run(s)
        pixels = s.wait_landed()
        s.save(pixels, "start")
        # Right of the wall and above the horizon nothing is drawn at the
        # start (the targets are to the left, the turret behind).
        sky = pixels[: SCREEN_H // 2 - 80, SCREEN_W // 2 + 100:]
        check(black_mask(sky).mean() >= 0.999,
              f"sky region is not black ({black_mask(sky).mean():.4f})")
        # Below the horizon the floor covers everything right of the wall,
        # short of its far edge (400 units off) near the horizon.
        floor = pixels[SCREEN_H // 2 + 100:, 600:].astype(np.int16)
        check(not black_mask(floor).any(), "black pixels in the floor region")
        greyness = np.abs(floor[..., 0] - floor[..., 1]) + np.abs(floor[..., 1] - floor[..., 2])
        check(greyness.max() <= 30, "the floor region holds a non-grey colour")
        # Chequer: along rows near the bottom, tiles alternate light and
        # dark; the thin dark border lines are too short to count as tiles.
        for row in (SCREEN_H - 300, SCREEN_H - 100):
            brightness = pixels[row, :, :].astype(np.int32).sum(axis=1)
            light = brightness > (np.percentile(brightness, 90) + np.percentile(brightness, 10)) / 2
            tiles = []
            for start, end in runs(light) + runs(~light):
                if end - start >= 20:
                    tiles.append((start, bool(light[start])))
            tiles.sort()
            merged = [kind for i, (_, kind) in enumerate(tiles) if i == 0 or kind != tiles[i - 1][1]]
            check(len(merged) == len(tiles),
                  f"row {row}: neighbouring tiles share a shade: {tiles}")
            check(len(tiles) >= 6, f"row {row}: only {len(tiles)} tiles found")
            shades = [brightness[light].mean(), brightness[~light].mean()]
            check(shades[0] - shades[1] >= 60, f"row {row}: tile shades too close {shades}")
        ctx.finish(s)


@scenario
def missing_shader(ctx):
    """(b) Without the floor's vertex shader start-up stops: the file is
    reported missing, the init gives up, the status is 1."""
    workdir = ctx.workdir("missing_shader")
    prepare_workdir(workdir, ctx.assets, remove=["floor_vertex_shader.glsl"])
    with ctx.server("missing_shader") as server:
        game = Game(ctx.binary, workdir, ctx.game_env)
        game.start(server.display)
        code = game.wait_exit(60.0)
    out = game.stdout()
    check("File not found:  floor_vertex_shader.glsl\n" in out, "missing-file message absent")
    check(out.endswith(f"{RED}Compile Failed, giving up!{RESET}\n"),
          f"output does not end with the give-up message: {out[-200:]!r}")
    check(not check_start_output(game, workdir), "the model expected a successful start")
    check(code == 1, f"exit status {code}, expected 1")
    check_no_sanitizer_report(game)


@scenario
def no_display(ctx):
    """(c) With no X server to talk to, GLFW cannot start: one red line,
    status 1.  Both ways a display can be missing."""
    taken = set(os.listdir("/tmp/.X11-unix")) if os.path.isdir("/tmp/.X11-unix") else set()
    absent = next(n for n in range(4000, 5000) if f"X{n}" not in taken)
    expected = f"{RED}GLFW init error, terminating\n{RESET}\n"
    for label, display in (("DISPLAY unset", None), ("no server on the display", f":{absent}")):
        workdir = ctx.workdir("no_display")
        prepare_workdir(workdir, ctx.assets)
        game = Game(ctx.binary, workdir, ctx.game_env)
        game.start(display)
        code = game.wait_exit(30.0)
        check_output(game.stdout(), expected, f"output with {label}")
        check(code == 1, f"exit status {code} with {label}, expected 1")
        check_no_sanitizer_report(game)


@scenario
def missing_mesh(ctx):
    """(d) Without cube.obj the three blocks load nothing (and say so) but
    the game runs and closes normally; the wall is simply not drawn."""
    with ctx.session("missing_mesh", remove=["cube.obj"]) as s:
        s.open()
        s.save(s.wait_landed(), "start")
        ctx.finish(s)
    out = s.game.stdout()
    check(out.count("Loading failed!  Cannot open file [cube.obj]\n") == 3,
          "expected one mesh failure for each of the three blocks")


@scenario
def corrupt_image(ctx):
    """(e) A brick image that is not an image: each of its four users says
    so in red, and the game still runs and closes normally."""
    junk = bytes(random.Random(7).randrange(256) for _ in range(4096))
    with ctx.session("corrupt_image", replace={"brick.jpg": b"not a picture\n" + junk}) as s:
        s.open()
        s.save(s.wait_landed(), "start")
        ctx.finish(s)
    out = s.game.stdout()
    check(out.count(f"{RED}Image failed to load:  brick.jpg\n{RESET}") == 4,
          "expected one image failure for each user of brick.jpg")


# ---------------------------------------------------------------------------
# What the start view shows


def brick_mean_colour(path):
    import subprocess
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3).mean(axis=0)


@scenario
def wall_in_view(ctx):
    """(f) The start view shows the brick wall at the left, exactly where
    the camera puts it: a second start without the block mesh is the
    reference, and the two pictures differ only on the wall's faces."""
    pictures = {}
    for name, remove in (("wall_in_view", ()), ("wall_in_view_reference", ["cube.obj"])):
        with ctx.session(name, remove=remove) as s:
            s.open()
            pictures[name] = s.wait_landed()
            s.save(pictures[name], "start")
            ctx.finish(s)
    shot = pictures["wall_in_view"].astype(np.int16)
    reference = pictures["wall_in_view_reference"].astype(np.int16)
    differs = np.abs(shot - reference).max(axis=2) > 24
    ys, xs = np.nonzero(differs)
    check(len(ys) > 0, "the wall changes nothing in the start view")
    # The wall's front face (z = 3) and its east end (x = 19) as the camera
    # at the start sees them.
    corners = [(x, y, z) for x in WALL_X for y in (FLOOR_Y, WALL_TOP) for z in WALL_Z]
    projected = [project(c, START_EYE, START_YAW) for c in corners]
    right = max(p[0] for p in projected)
    top = min(p[1] for p in projected)
    bottom = max(p[1] for p in projected)
    found = (xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)
    expected = (0, top, right, bottom)
    log(f"wall pixels span {found}, the camera puts the wall at {tuple(round(v) for v in expected)}")
    for got, want, what in zip(found, expected, ("left", "top", "right", "bottom")):
        check(abs(got - want) <= 4, f"wall's {what} edge at {got}, expected {want:.1f}")
    x0, y0, x1, y1 = clip_box(expected)
    check(differs[y0:y1, x0:x1].mean() >= 0.85, "the wall's box is not mostly wall")
    # Brick-coloured: the wall's pixels average to the brick image's colour.
    wall_colour = shot[differs].mean(axis=0)
    image_colour = brick_mean_colour(os.path.join(ctx.workdir("wall_in_view"), "brick.jpg"))
    log(f"wall colour {wall_colour.round(1)}, brick image {image_colour.round(1)}")
    check(np.abs(wall_colour - image_colour).max() <= 30,
          f"wall colour {wall_colour} is not the brick image's {image_colour}")


# ---------------------------------------------------------------------------
# Walking


def near(fix, x=None, z=None, eye=None, tolerance_xz=0.6, tolerance_eye=0.15):
    if x is not None:
        check(abs(fix.x - x) <= tolerance_xz, f"camera x {fix.x:.2f}, expected {x}")
    if z is not None:
        check(abs(fix.z - z) <= tolerance_xz, f"camera z {fix.z:.2f}, expected {z}")
    if eye is not None:
        check(fix.eye_height is not None and abs(fix.eye_height - eye) <= tolerance_eye,
              f"eye height {fix.eye_height}, expected {eye}")


def all_wall(pixels):
    return bool(magenta_mask(pixels).all())


# Rows through the horizon: the wall fills them as long as it fills the view
# (its ends are vertical edges), and they are quick to read.
HORIZON_BAND = (0, SCREEN_H // 2 - 10, SCREEN_W, 20)
# Frames of pressing on the wall with W held: at any pace many steps' worth.
# The view must not change over them, so more would only be stricter.
PRESS_FRAMES = 10


# Between the wall's west end and the activation area (-1.2 < x < 4.8 for
# the eye), walking -z meets the wall's north face.
WALL_APPROACH_X = 1.8


def walk_up_to_wall(s):
    """Holds W (facing -z) until the view is all wall and has stopped
    changing over new frames; W stays held.  The wall fills the view from
    12 units off, so a full view alone does not mean the player has
    arrived; a look that is alike to the one REST_FRAMES frames before
    does, since at the wall any step changes most of the picture."""
    s.key_down("w")
    previous = [None]

    def arrived():
        pixels = next_look(s, frames=REST_FRAMES)
        if not all_wall(pixels):
            previous[0] = None
            return None
        done = previous[0] is not None and frames_alike(previous[0], pixels)
        previous[0] = pixels
        return pixels if done else None

    return wait_for("the wall to fill the view and stay", arrived)


# Backing off from the wall: steps of a frame or two each.
BACK_OFF_FRAMES = REST_FRAMES


def back_off_from_wall(s, near_x, name):
    """Steps back (S, facing -z) until the wall's top and bottom edges are
    both in view again, some 22 units off, and returns that fix.  How many
    steps that takes depends on the pace; going further is harmless."""
    def whole_wall_in_view():
        s.press("s", BACK_OFF_FRAMES)
        try:
            back = wall_fix(s, near_x, name)
        except ScenarioFailed:
            return None  # still too close to tell the wall from the rest
        return back if back.eye_height is not None else None

    return wait_for("the whole wall in view again", whole_wall_in_view)


@scenario
def walk_into_wall(ctx):
    """(g) Walking brings the wall nearer, straight ahead; at the wall the
    player stops and the view stays on the bricks; walking at it at an
    angle slides along it until its end.

    On a busy machine the walk goes on past the turret's delay, and debris
    of the targets then rains in the wall's own colour around it, which
    can pass for the wall in a fix.  Shots and debris share the projectile
    mesh and neither touches the player: without that mesh they are not
    drawn, and only the wall and the player's own view change the fixes."""
    with ctx.session("walk_into_wall", keyed=True, remove=["projectile.obj"]) as s:
        s.open()
        fix = landed_fix(s)
        near(fix, x=START_EYE[0], z=START_EYE[2], eye=START_EYE[1])
        fix = strafe_to_x(s, WALL_APPROACH_X, 2.5, fix)

        # W a frame at a time until the wall shows the camera a unit nearer.
        # How far a frame goes depends on the pace, and the wall must stay
        # 22 units off or more to be measured whole, 25 units from here:
        # taps looking up into the sky, where frames are quick, go a few
        # units each even on a busy machine.
        def walked_a_unit():
            s.in_the_sky(lambda: s.tap("w"))
            moved = wall_fix(s, fix.x, "closer")
            return moved if fix.z - moved.z >= 1.0 else None

        closer = wait_for("W to take the camera a unit toward the wall", walked_a_unit)
        check(abs(closer.x - fix.x) <= 0.3, f"W moved the camera sideways {closer.x - fix.x:.2f}")
        near(closer, eye=2.0)
        check(closer.columns[1] - closer.columns[0] > fix.columns[1] - fix.columns[0],
              "the wall did not grow on screen")

        at_wall = walk_up_to_wall(s)
        s.save(at_wall, "at_wall")
        pressed = next_look(s, frames=PRESS_FRAMES)  # still holding W
        s.key_up("w")
        s.save(pressed, "pressing_on_wall")
        check(frames_alike(at_wall, pressed), "the view changed while pressing on the wall")

        # 0.1 rad to the right of straight on: the step into the wall is
        # refused, its sideways part (+x) is kept.
        # The slide takes some 1700 steps; each frame is looked at.
        s.turn(100)
        s.key_down("w")
        sliding = []
        deadline = time.monotonic() + FRAME_LIMIT
        while True:
            check(time.monotonic() < deadline, f"still at the wall after {FRAME_LIMIT} s of sliding")
            pixels = next_look(s, HORIZON_BAND)
            if not all_wall(pixels):
                break
            sliding.append(pixels)
        s.key_up("w")
        s.save(s.grab(), "past_wall_end")
        log(f"{len(sliding)} frames of the wall while sliding")
        # Past the wall's end, still in front of it: the slide carried the
        # player the length of the wall.  (Stuck, the view would never leave
        # the wall; walking through, the player would be behind it, near
        # where it met the wall.)  How many frames the slide took depends on
        # the pace, so only where it ended is judged.
        s.turn(-100)
        after_slide = back_off_from_wall(s, WALL_X[1], "after_slide")
        check(after_slide.x >= WALL_X[1] - 2.0,
              f"the slide ended at x {after_slide.x:.2f}, short of the wall's end")
        check(after_slide.z > WALL_Z[1], "camera not in front of the wall after the slide")
        ctx.finish(s)


# Frames looked at after each Space press.  The game takes the key with the
# input of the first or second of them and a jump shows in that very frame;
# what is looked for must not happen, so more looks would only be stricter.
JUMP_LOOKS = 6
# Small looks, quick to read, so that they follow the frames one by one on
# a busy machine too (a full-screen grab can take longer there than a
# whole jump), each where nothing but the player's own view is drawn and a
# lift of the eye moves every tile edge.  In the start view: a strip of
# floor right of the wall, well below the horizon.  Pressed against the
# wall, looking 1.4 rad down: the bottom rows, the floor at the feet (the
# wall fills the view above them).
START_FLOOR_STRIP = (SCREEN_W - 300, SCREEN_H // 2 + 100, 200, SCREEN_H // 2 - 100)
FEET_PIXELS = 1400
FEET_STRIP = (0, SCREEN_H - 200, SCREEN_W, 200)


def space_lifts_nothing(s, strip, where):
    """Holds Space while looking at strip on every frame.  A jump lifts
    the eye a unit at once, in the frame that takes the key, and carries
    it on up for some 400 steps: at any pace the first looks show it."""
    before = s.grab(strip)
    s.key_down("space")
    for i in range(JUMP_LOOKS):
        check(frames_alike(before, next_look(s, strip)),
              f"view moved {i + 1} frames after Space {where}")
    s.key_up("space")


@scenario
def no_jump_from_floor(ctx):
    """(h) The player lands at eye height 2 and stands there.  A jump needs
    a block top under the feet, and no block top in this scene can be
    reached from the floor: the lowest is the monster box's at y 5, and the
    player steps onto a top only if it is below 1.8, under the eye's
    collision box.  So Space on the floor must not lift the view, nor does
    pressing into the wall with Space climb it, and the eye stays at 2.

    The scenario outlasts the turret's delay, and debris of the targets
    above the wall can land in front of it in the wall's own colour.  Shots
    and debris share the projectile mesh and neither touches the player, so
    without that mesh they are simply not drawn, and nothing but the wall
    and the player's own view can change what is measured.  The targets
    themselves vanish as the turret hits them: the looks after Space leave
    them out."""
    with ctx.session("no_jump_from_floor", keyed=True, remove=["projectile.obj"]) as s:
        s.open()
        fix = landed_fix(s)
        near(fix, x=START_EYE[0], z=START_EYE[2], eye=START_EYE[1])
        space_lifts_nothing(s, START_FLOOR_STRIP, "on the floor")
        fix = strafe_to_x(s, WALL_APPROACH_X, 2.5, fix)
        walk_up_to_wall(s)
        # Still pressing (walking follows the yaw alone), looking down at
        # the feet.
        s.turn(0, FEET_PIXELS)
        s.save(s.grab(), "feet_at_wall")
        for _ in range(3):
            space_lifts_nothing(s, FEET_STRIP, "at the wall")
        s.turn(0, -FEET_PIXELS)
        s.key_up("w")
        back = back_off_from_wall(s, fix.x, "backed_off")
        near(back, eye=2.0)
        check(back.z > WALL_Z[1], "camera not in front of the wall")
        ctx.finish(s)


# ---------------------------------------------------------------------------
# Shooting


HEAD_ROW_Y = 3.0  # world height of the targets' centres
# Walking down the row's side: the first stretch goes some 180 units at the
# nominal pace, from z 50 past where the big box leaves the view's lower
# part (z -97) at a slower pace too, and far short of the row's end (z
# -290); later ones go on from there (seconds of holding W).
FIRST_STRETCH = 1.8
NEXT_STRETCH = 0.6
# Neighbouring targets 43 units off, 10 units apart, are this many pixels
# apart on the screen: one of them is that close to the centre when the row
# spans the view.
ROW_SPACING_PX = round(FOCAL * 10.0 / 43.0)


def centre_offset(blob):
    return (blob[0] + blob[1]) / 2 - SCREEN_W / 2


def target_blobs(pixels, row):
    return [(a, b) for a, b in runs(magenta_mask(pixels[row]), max_gap=3) if b - a >= 20]


@scenario
def shoot_target(ctx):
    """(i) Seen side-on, the target straight ahead vanishes when shot and
    throws debris onto the floor; its neighbours stay."""
    with ctx.session("shoot_target", keyed=True) as s:
        s.open()
        # The turret shoots the whole row away some eleven seconds in: the
        # shot must land before, on a busy machine too.  So the walk starts
        # during the short fall (it ends long before the first look), and
        # each look reads only the rows it needs.
        # Down the row's side a stretch at a time (how far a stretch goes
        # depends on the machine's pace), facing -x after each to see
        # whether the row stands across the view 43 units away, past the
        # wall and the big box (z below -97), which would show in the
        # floor band where the debris is looked for: nothing keyed may
        # show below the band's top at all, since aiming turns a little.
        row = round(SCREEN_H / 2 - FOCAL * (HEAD_ROW_Y - START_EYE[1]) / 43.0)
        floor_band = (600, 900, SCREEN_W, SCREEN_H)
        row_down = (0, row, SCREEN_W, SCREEN_H - row)  # the row and all below it
        stretch = [FIRST_STRETCH]
        seen = []

        def row_across():
            s.hold("w", stretch[0])
            stretch[0] = NEXT_STRETCH
            s.turn(-1571)
            pixels = s.grab(row_down)
            found = target_blobs(pixels, 0)
            seen.append(len(found))
            if (len(found) >= 3 and min(abs(centre_offset(b)) for b in found) <= ROW_SPACING_PX
                    and not magenta_mask(pixels[floor_band[1] - row:]).any()):
                return found
            s.turn(1571)
            return None

        try:
            blobs = wait_for("the row side-on across the view", row_across)
        finally:
            log(f"targets side-on, stretch by stretch: {seen}")
        middle = min(blobs, key=lambda b: abs(centre_offset(b)))
        s.turn(round(math.atan(centre_offset(middle) / FOCAL) * 1000))
        pixels = s.grab()
        s.save(pixels, "aimed")
        blobs = target_blobs(pixels, row)
        middle = min(blobs, key=lambda b: abs(centre_offset(b)))
        check(abs(centre_offset(middle)) <= 15, f"aim is off: {middle}")
        aim = (SCREEN_W // 2 - 50, row - 40, SCREEN_W // 2 + 50, row + 10)
        check(magenta_fraction(box_pixels(pixels, aim)) >= 0.6, "no target straight ahead")
        check(not magenta_mask(box_pixels(pixels, floor_band)).any(), "debris before the shot")

        s.click(1)
        fired = time.monotonic()
        log(f"fired {s.since_start():.1f} s after the game started")
        wait_for("the target to vanish",
                 lambda: not magenta_mask(box_pixels(next_look(s), aim)).any())
        log(f"target gone {time.monotonic() - fired:.2f} s after the click")
        # The debris flies, lands and slides to rest; meanwhile pieces of it
        # can cross the row.  Done once the debris in the floor band holds
        # still over new frames (it lies on the floor) and the row shows
        # one target fewer.
        seen = []
        resting = [None]

        def settled():
            after = next_look(s, frames=REST_FRAMES)
            debris_mask = magenta_mask(box_pixels(after, floor_band))
            debris = int(debris_mask.sum())
            at_rest = resting[0] is not None and np.array_equal(resting[0], debris_mask)
            resting[0] = debris_mask
            remaining = target_blobs(after, row)
            seen.append((debris, len(remaining)))
            done = at_rest and debris >= 30 and len(remaining) == len(blobs) - 1
            return after if done else None

        try:
            after = wait_for(f"debris on the floor and {len(blobs) - 1} of {len(blobs)} targets "
                             "left", settled)
        finally:
            log("debris pixels and targets, look by look: "
                + " ".join(f"{d}/{n}" for d, n in seen[-20:]))
        s.save(after, "after_shot")
        ctx.finish(s)


# An exploding shot bursts after 1000 passes, and a pass is never shorter
# than a millisecond: within 0.9 s of the click it cannot have burst.
FLIGHT_SECONDS = 0.9
# The turret's first shot comes 10000 passes after the workers start, which
# is after the game process starts: no turret shot flies earlier than this
# after it.
TURRET_QUIET_SECONDS = 10.0
# Shots at once that make the burst seen: an eighth of its 200, more than
# a burst of ten could show even with each of its shots cut in two by an
# edge in front of it.
BURST_SEEN = 25
# More shots than the one fired: the burst has come.
CLOUD_BEGUN = 3
# Games a scenario judged before the turret fires may play: on a busy
# machine one can be too slow to get there in time, which proves nothing
# either way.
BEFORE_TURRET_GAMES = 3


def before_the_turret(what, play):
    """Calls play(game number) until a game shows what before the turret
    could fire (play returns True), and fails after BEFORE_TURRET_GAMES
    that all ran out of time."""
    for number in range(1, BEFORE_TURRET_GAMES + 1):
        if play(number):
            return
        log(f"game {number} of {BEFORE_TURRET_GAMES}: {what} not shown before the turret "
            "could fire")
    raise ScenarioFailed(f"{what} not shown before the turret could fire, in "
                         f"{BEFORE_TURRET_GAMES} games")


def simulate_exploding_shot(eye, yaw, pitch, targets, passes=1000):
    """The game's exploding shot, pass by pass as the object movement and
    collision threads step it: gravity, move, then the strict box test.  A
    hit removes the target and stops the shot, which then falls again.
    Returns the targets it stops in, in order, with the pass of each stop,
    and where the shot bursts at pass 1000."""
    d = np.array([math.cos(pitch) * math.sin(yaw), math.sin(pitch),
                  math.cos(pitch) * math.cos(yaw)], dtype=np.float32)
    location = np.asarray(eye, dtype=np.float32) + d
    velocity = d * np.float32(0.4)
    alive = list(targets)
    stops = []
    for n in range(1, passes + 1):
        velocity[1] = np.float32(velocity[1] - 0.0002)
        location = location + velocity
        if n == passes:
            break
        for centre in alive:
            if all(abs(location[i] - centre[i]) < TARGET_HALF[i] for i in range(3)):
                alive.remove(centre)
                velocity = np.zeros(3, dtype=np.float32)
                stops.append((centre, n))
                break
    return stops, location


# The targets in the air: three columns, one every 30 units up.
AIR_TARGETS = [(float(x), float(y), 0.0) for y in range(30, 300, 30) for x in (0, 30, -30)]
# From the start, up at the third target from the bottom of the column at
# x = 30 (mouse pixels): the exploding shot stops in it, falls, stops in
# the one below and bursts in the sky where that one stood.  A shot that
# flew on instead would leave the lower target standing through the burst.
BURST_AIM = (-431, -1044)
# A target counts as gone once this little of what it showed of its box
# is left (its debris shows for a while).
GONE_FRACTION = 0.25


@scenario
def burst_shot(ctx):
    """(j) An exploding shot stops in the first target it meets, falls, and
    a second after firing bursts into many small shots.

    Aimed up at a target in the air: it vanishes as the shot stops in it,
    then the one below it as the falling shot stops again, and only then
    does a cloud of more shots than a small burst could show appear, no
    sooner than 0.9 s after the click.  The turret's shots would count as
    the burst's, so the cloud counts only in looks taken before the turret
    can fire: a game too slow to show it by then is played again."""
    before_the_turret("the burst", lambda number: burst_before_the_turret(ctx, number))


def target_fraction(pixels, box, region):
    """The keyed fraction of a target's screen box, in a look at region."""
    x0, y0, x1, y1 = box
    return magenta_fraction(pixels[y0 - region[1]:y1 - region[1], x0 - region[0]:x1 - region[0]])


def burst_before_the_turret(ctx, number):
    """One game of burst_shot: True once the cloud is seen, False when the
    turret could fire first."""
    with ctx.session(f"burst_shot_{number}", keyed=True) as s:
        s.open()
        s.wait_landed()
        s.turn(*BURST_AIM)
        stops, burst = simulate_exploding_shot(START_EYE, s.yaw, s.pitch,
                                               AIR_TARGETS + ROW_TARGETS)
        check([centre for centre, _ in stops][:2] == [(30.0, 90.0, 0.0), (30.0, 60.0, 0.0)],
              f"the aimed shot would stop in {stops}, not in the two targets the scenario watches")
        x, y, depth = project(burst, START_EYE, s.yaw, s.pitch)
        log(f"the shot stops in {stops[0][0]} after {stops[0][1]} passes and in {stops[1][0]} "
            f"after {stops[1][1]}; bursts at {burst.round(1)}, {depth:.0f} units away, screen "
            f"{x:.0f}, {y:.0f}")
        box = clip_box((x - 800, y - 450, x + 800, y + 450))
        region = (box[0], box[1], box[2] - box[0], box[3] - box[1])
        struck = [clip_box(project_box(centre, TARGET_HALF, START_EYE, s.yaw, s.pitch))
                  for centre, _ in stops[:2]]
        check(all(b[0] >= box[0] and b[1] >= box[1] and b[2] <= box[2] and b[3] <= box[3]
                  for b in struck), "the struck targets are not both in the looked-at region")
        aimed = s.grab(region)
        shown = [target_fraction(aimed, b, region) for b in struck]
        check(min(shown) >= 0.05, f"the targets to be struck do not show ({shown})")
        s.click(3)
        fired = time.monotonic()
        log(f"fired {s.since_start():.1f} s after the game started")
        looks = []
        # Every new frame is looked at until the cloud is seen.
        while not looks or looks[-1][1] < BURST_SEEN:
            pixels = next_look(s, region)
            # Taken before this moment: a look counts as within the flight
            # time, or before the turret, only if it ended within it.
            looked = time.monotonic()
            if s.since_start() >= TURRET_QUIET_SECONDS:
                log(f"no burst in the looks before the turret could fire: at most "
                    f"{max(b for _, b, _ in looks)} shots at once")
                return False
            yellow = yellow_mask(pixels)
            blobs = count_blobs(yellow) if yellow.any() else 0
            gone = [target_fraction(pixels, b, region) <= GONE_FRACTION * f
                    for b, f in zip(struck, shown)]
            looks.append((looked - fired, blobs, gone))
            most = max(b for _, b, _ in looks)
            check(blobs > 0 or most < CLOUD_BEGUN,
                  f"the burst came and went with at most {most} shots in view at once, "
                  f"fewer than {BURST_SEEN}")
        s.save(pixels, "cloud")
        changes = [c for i, c in enumerate(looks) if i == 0 or c[1:] != looks[i - 1][1:]]
        log("shots in view and targets gone: " +
            ", ".join(f"{b} {g} from {t:.2f} s" for t, b, g in changes))
        # Until the burst there is one shot, or none in view.
        flight = [b for t, b, _ in looks if t < FLIGHT_SECONDS]
        log(f"{len(flight)} looks within {FLIGHT_SECONDS} s of the click")
        check(max(flight, default=0) <= 1,
              f"{max(flight)} shots in view within {FLIGHT_SECONDS} s of the click")
        first_many = next(i for i, (_, b, _) in enumerate(looks) if b >= CLOUD_BEGUN)
        check(all(looks[first_many][2]),
              f"when the cloud showed, {looks[first_many][1]} shots "
              f"{looks[first_many][0]:.2f} s after the click, the targets "
              f"{[c for (c, _), g in zip(stops, looks[first_many][2]) if not g]} still stood: "
              "the shot did not stop in the first and fall into the second")
        log(f"the cloud appeared {looks[first_many][0]:.2f} s after the click, "
            f"{s.since_start():.1f} s after the game started")
        ctx.finish(s)
    return True


# The turret fires one shot a pass at the targets in turn, each shot taking
# a thousand passes to arrive: at any pace the row goes within this.
TURRET_LIMIT = 4 * FRAME_LIMIT


@scenario
def turret_clears_targets(ctx):
    """(k) The turret behind the player waits about ten seconds, then shoots
    every target: the row in view is intact at 9 s and gone later."""
    with ctx.session("turret_clears_targets", keyed=True) as s:
        s.open()
        s.wait_landed()
        # The row's upper halves, above the horizon where debris never rests.
        boxes = [project_box(c, TARGET_HALF, START_EYE, START_YAW) for c in ROW_TARGETS]
        x0 = min(b[0] for b in boxes)
        x1 = max(b[2] for b in boxes)
        y0 = min(b[1] for b in boxes)
        band = clip_box((x0, y0, x1, SCREEN_H / 2 - 4))
        region = (band[0], band[1], band[2] - band[0], band[3] - band[1])
        first = int(magenta_mask(s.grab(region)).sum())
        check(first >= 2000, f"the row is not in view ({first} target pixels)")
        # A lower bound, not a wait for the game: the turret cannot fire
        # before TURRET_QUIET_SECONDS, however fast or slow the machine.
        time.sleep(max(0.0, 9.0 - s.since_start()))
        at_nine = int(magenta_mask(s.grab(region)).sum())
        s.save(s.grab(), "at_9s")
        log(f"row pixels: {first} at the start, {at_nine} at 9 s")
        check(at_nine >= 0.9 * first, "targets disappeared before the turret's delay")
        shots_seen = 0
        left = []

        def row_cleared():
            nonlocal shots_seen
            pixels = next_look(s, region)
            shots_seen = max(shots_seen, count_blobs(yellow_mask(pixels)))
            left.append(int(magenta_mask(pixels).sum()))
            return left[-1] == 0

        try:
            wait_for("the row to be shot away", row_cleared, TURRET_LIMIT)
        finally:
            log("row pixels left, look by look: " + " ".join(map(str, left)))
            s.save(s.grab(), "last_look")
        cleared = s.since_start()
        s.save(s.grab(), "cleared")
        log(f"row gone {cleared:.1f} s after the game started; up to {shots_seen} shots seen")
        check(cleared > 9.0, "row gone too early")
        check(shots_seen >= 1, "no turret shot seen on the way")
        ctx.finish(s)


# ---------------------------------------------------------------------------
# The activation area


AREA_NORTH_FACE = 10.0 + 5.0 + 0.2  # centre z + half size + the player's radius
QUARTER_TURN_PX = 1571  # mouse pixels for a quarter turn; negative turns left


def unkeyed_alike(a, b):
    """frames_alike over the pixels that are not keyed in either picture."""
    keep = ~(magenta_mask(a) | magenta_mask(b))
    return frames_alike(a[keep][np.newaxis], b[keep][np.newaxis])


def spawned_target_region(eye, yaw):
    """Where the middle of the spawned target shows from eye looking along
    yaw, less anything the big brick box behind it could cover."""
    centre = (SPAWNED_TARGET[0], SPAWNED_TARGET[1] + 0.4, SPAWNED_TARGET[2])  # the head's middle
    inner = project_box(centre, (2.5, 3.5, 2.5), eye, yaw)
    behind = project_box((-30.0, 0.0, 0.0), (10.0, 10.0, 10.0), eye, yaw)
    check(inner is not None, "the spawn point is behind the camera")
    x0, y0, x1, y1 = inner
    if behind is not None and behind[0] < x1 and behind[2] > x0 and behind[1] < y1:
        # The part of the target's box clear of the big box: beside or above it.
        bx0, by0, bx1, _ = (behind[0] - 4, behind[1] - 4, behind[2] + 4, behind[3])
        parts = [(x0, y0, min(x1, bx0), y1), (max(x0, bx1), y0, x1, y1),
                 (x0, y0, x1, min(y1, by0))]
        x0, y0, x1, y1 = max(parts, key=lambda p: max(0, p[2] - p[0]) * max(0, p[3] - p[1]))
    check(x1 - x0 >= 30 and y1 - y0 >= 20, f"no clear view of the spawn point from {eye}")
    return clip_box((x0, y0, x1, y1))


@scenario
def activation_area(ctx):
    """(l) The invisible area at (10, 0, 10) stops the player like a wall,
    and touching it makes a target appear at (-10, 5, 10).

    As in walk_into_wall, without the projectile mesh the turret's shots
    and the debris of its hits, which come on a busy machine before the
    walk is over, are not drawn, so they cannot pass for the wall or the
    new target."""
    with ctx.session("activation_area", keyed=True, remove=["projectile.obj"]) as s:
        s.open()
        fix = landed_fix(s)
        fix = strafe_to_x(s, 10.0, 2.5, fix)
        eye = (fix.x, START_EYE[1], fix.z)
        region = spawned_target_region(eye, float(s.yaw))
        before = s.still()
        s.save(before, "before")
        check(not magenta_mask(box_pixels(before, region)).any(), "a target is there already")

        # Facing -x, D steps along -z into the area's north face, and the
        # spawn point is in view from there.  The target appears in the pass
        # that stops the walk, and the turret, ten seconds in, shoots it a
        # thousand passes later: so the spot where the stop shows it is
        # looked at on every frame from the press on, a small grab that
        # keeps up with the frames on a busy machine too.
        s.turn(-QUARTER_TURN_PX)
        facing = s.grab()
        spawn = spawned_target_region((fix.x, START_EYE[1], AREA_NORTH_FACE), float(s.yaw))
        spawn_box = (spawn[0], spawn[1], spawn[2] - spawn[0], spawn[3] - spawn[1])
        s.key_down("d")

        # Half the spot keyed: nothing else that can cross it is that big.
        def target_shown():
            pixels = next_look(s, spawn_box)
            return pixels if magenta_fraction(pixels) >= 0.5 else None

        shown = wait_for("a target to appear at (-10, 5, 10)", target_shown)
        s.save(shown, "new_target")
        log(f"spawn region {spawn}: {magenta_fraction(shown):.2f} target, "
            f"{s.since_start():.1f} s after the game started")

        # Then until the view holds still: two looks REST_FRAMES frames
        # apart alike, and unlike the view from where the walk began.
        # Keyed pixels are left out of the comparison: the new target, and
        # the old ones as the turret's shots take them away.
        previous = [facing]

        def stopped():
            pixels = next_look(s, frames=REST_FRAMES)
            done = (unkeyed_alike(previous[-1], pixels)
                    and not unkeyed_alike(facing, pixels))
            previous.append(pixels)
            return pixels if done else None

        held = wait_for("the walk to stop", stopped)
        s.key_up("d")
        s.save(held, "stopped")

        # Facing -z again, the wall tells where the walk stopped.
        s.turn(QUARTER_TURN_PX)
        view = s.still(mask=magenta_mask, tolerance=0.001)
        s.save(view, "stopped_facing_wall")
        stop = locate_by_wall(view, fix.x, known_x=fix.x)
        log(f"stopped at z {stop.z:.2f} (area's face for the eye at {AREA_NORTH_FACE})")
        check(abs(stop.z - AREA_NORTH_FACE) <= 0.5, f"stopped at z {stop.z:.2f}")
        ctx.finish(s)


STATS_LINE = re.compile(r"stats fps=\d+\.\d player=\d+\.\d{3} object=\d+\.\d{3} "
                        r"animation=\d+\.\d{3} collision=\d+\.\d{3} shots=(\d+) "
                        r"debris=(\d+) max_lock_wait_ms=\d+\.\d{2}\n")
# The statistics build prints its line once this much time has passed since
# its render loop began.
STATS_PERIOD = 1.0
# The variable that once switched the line on in the game itself.
OLD_STATS_VARIABLE = {"FPS_DEMO_STATS": "1"}


@scenario
def stats_line(ctx):
    """(k) The statistics build prints a statistics line once a second, in
    its exact form, counting the shots in flight; everything else it prints
    is the normal start-up text.

    In flight is not fired: three plain shots and then an exploding one
    make four in flight, 203 while the exploding one's burst flies, and
    three again once the burst is spent.  Every line must count a number
    that can be in flight.  The shots are fired half a period after a line,
    so a line falls inside the burst's second: after one counts four, one
    must count 203, printed no sooner than the exploding shot's lifetime
    after the click (the next line comes half a period after it, so a burst
    that early shows), before any counts three again.
    The period: no more lines than whole seconds since the game started,
    no two lines less than a second apart (each timed between the last
    read of the output without it and the first with it), and a new line
    within three frames drawn after a second has passed since the last one
    was read.

    The turret's shots count too: the lines are judged only as read
    before the turret can fire, and a game too slow to show the count
    fall back by then is played again."""
    before_the_turret("a line counting the plain shots after the burst",
                      lambda number: stats_line_before_the_turret(ctx, number))


# Plain shots live ten seconds, and the shots fired from the start view fly
# clear of everything: before the turret fires, the count in flight is the
# player's.  The exploding shot, the last fired, lives a second and bursts
# into 200 that live a second more; it falls far beyond the targets.
PLAIN_SHOTS = 3
BURST_SHOTS = 200
IN_FLIGHT = set(range(PLAIN_SHOTS + 2)) | {PLAIN_SHOTS + BURST_SHOTS}
# Frames drawn after a line is due, by which it must have been read: the
# first of them ends past the period, and the line is printed before the
# next one is drawn.
LINE_DUE_FRAMES = 3
# The exploding shot's lifetime: 1000 steps of the 1 ms object movement
# loop.  The loop can run a little ahead of its rate after falling behind.
EXPLODING_SHOT_SECONDS = 1.0
LOOP_AHEAD_FRACTION = 0.05
# Two lines are printed a period apart to the game's clock, each a little
# after it reads the clock (it counts the shots under their lock first).
PRINT_SLACK = 0.02


class StatsLines:
    """The statistics lines read so far, with the period they must keep:
    read once per frame, each line timed by the first read that shows it."""

    def __init__(self, session):
        self.session = session
        self.shots = []
        # Per line, the span it was printed in: after the last read of the
        # output that did not show it began, by the end of the first that did.
        self.printed = []
        self.last_read_began = session.started_at
        # The first line comes a period after the render loop begins, which
        # is before the first frame showed.
        self.due = time.monotonic() + STATS_PERIOD
        self.frames_past_due = 0

    def read_next_frame(self):
        """The shot counts of every line once a new frame is on the screen."""
        began = time.monotonic()
        self.session.wait_frames(1)
        now = time.monotonic()
        out = self.session.game.stdout()
        read_ended = time.monotonic()
        shots = [int(count) for count, _ in STATS_LINE.findall(out)]
        for _ in shots[len(self.shots):]:
            self.printed.append((self.last_read_began, read_ended))
            self.check_period(len(self.printed) - 1)
        self.last_read_began = now
        allowed = int((now - self.session.started_at) / STATS_PERIOD)
        check(len(shots) <= allowed,
              f"{len(shots)} statistics lines {now - self.session.started_at:.2f} s after the "
              f"game started: more than one a second")
        if len(shots) > len(self.shots):
            self.due = now + STATS_PERIOD
            self.frames_past_due = 0
        elif began >= self.due:
            self.frames_past_due += 1
            check(self.frames_past_due < LINE_DUE_FRAMES,
                  f"no statistics line in {LINE_DUE_FRAMES} frames drawn after "
                  f"{STATS_PERIOD} s had passed since the last one was read")
        for count in shots[len(self.shots):]:
            check(count in IN_FLIGHT,
                  f"a statistics line counts {count} shots in flight; only "
                  f"{sorted(IN_FLIGHT)} can be")
        self.shots = shots
        return shots

    def check_period(self, line):
        """The line came no sooner than a period after the one before it:
        the longest the two can lie apart is from the earliest the first
        can have been printed to the latest the second can."""
        if line == 0:
            return
        longest = self.printed[line][1] - self.printed[line - 1][0]
        check(longest >= STATS_PERIOD - PRINT_SLACK,
              f"statistics lines {line} and {line + 1} were printed at most {longest:.3f} s "
              f"apart: shorter than the period of {STATS_PERIOD} s")

    def printed_by(self, line):
        """The latest the line can have been printed."""
        return self.printed[line][1]


def stats_line_before_the_turret(ctx, number):
    """One game of stats_line: True once a line counts the plain shots
    alone after one counted more, False when the turret could fire first."""
    with ctx.session(f"stats_line_{number}", binary=ctx.stats_binary) as s:
        # No wait for the landing: the shots fly clear from any height, and
        # the burst must be spent before the turret fires.
        s.open()
        lines = StatsLines(s)

        def lines_before_turret():
            """The counts so far, after a new frame (the game prints from
            its render loop), or None once the turret could have fired
            before they were read."""
            shots = lines.read_next_frame()
            return None if s.since_start() >= TURRET_QUIET_SECONDS else shots

        def first_line():
            shots = lines_before_turret()
            return "late" if shots is None else shots or None

        early = wait_for("a statistics line", first_line)
        if early == "late":
            return False
        check(all(count == 0 for count in early), "shots counted before any was fired")
        fired_after = len(early)
        # Half a period after the line: the burst's second then holds a line.
        half_way = time.monotonic() + STATS_PERIOD / 2
        while time.monotonic() < half_way:
            if lines_before_turret() is None:
                return False
        for _ in range(PLAIN_SHOTS):
            s.click(1)
        exploding_clicked = time.monotonic()
        s.click(3)

        def fell_back():
            shots = lines_before_turret()
            if shots is None:
                return "late"
            after = shots[fired_after:]
            more = next((i for i, count in enumerate(after) if count > PLAIN_SHOTS), None)
            if more is None or PLAIN_SHOTS not in after[more:]:
                return None
            back = more + after[more:].index(PLAIN_SHOTS)
            burst = next((i for i in range(more, back)
                          if after[i] == PLAIN_SHOTS + BURST_SHOTS), None)
            check(burst is not None,
                  f"lines counted {after[more:back + 1]} shots in flight from the first count "
                  f"past {PLAIN_SHOTS} back to {PLAIN_SHOTS}, none "
                  f"{PLAIN_SHOTS + BURST_SHOTS}: the exploding shot never burst")
            burst_after = lines.printed_by(fired_after + burst) - exploding_clicked
            check(burst_after >= EXPLODING_SHOT_SECONDS * (1.0 - LOOP_AHEAD_FRACTION),
                  f"a line counted the burst by {burst_after:.2f} s after the exploding shot "
                  f"was fired: sooner than its lifetime of {EXPLODING_SHOT_SECONDS} s")
            return "counted"

        verdict = wait_for(f"a line counting {PLAIN_SHOTS} shots after one counting more",
                           fell_back)
        log(f"{verdict}: shots in flight line by line {lines.shots}, "
            f"{s.since_start():.1f} s after the game started")
        if verdict == "late":
            return False
        code = s.close(timeout=60.0)
    check(code == 0, f"exit status {code} after the close request, expected 0")
    out = s.game.stdout()
    lines = [line + "\n" for line in out.split("\n")[:-1]]
    stats = [line for line in lines if line.startswith("stats ")]
    check(all(STATS_LINE.fullmatch(line) for line in stats),
          f"a statistics line out of form: {[l for l in stats if not STATS_LINE.fullmatch(l)]}")
    rest = "".join(line for line in lines if not line.startswith("stats ")) + \
        (out.split("\n")[-1])
    threads = re.match(r"Supported threads:  (\d+)\n", rest)
    check(threads is not None, "output does not begin with the thread count")
    expected, started = expected_output(s.game.workdir, threads.group(1))
    check(started, "the scene failed to start")
    check_output(rest, expected, "output besides the statistics lines")
    check_no_sanitizer_report(s.game)
    return True


def play_one_stats_period(s):
    """Opens the game and lets it draw past one statistics period: frames
    until a period has passed since the first frame showed (the render loop,
    and its count of the period, began before it), then two more.  The
    first of those ends past the period, so a statistics build prints its
    line right after it, before drawing the second."""
    s.open()
    first_frame = time.monotonic()
    while time.monotonic() - first_frame <= STATS_PERIOD:
        s.wait_frames(1)
    s.wait_frames(2)


@scenario
def stats_variable_ignored(ctx):
    """The plain game reads no environment variable of its own: with the
    statistics line's old switch set it prints byte for byte what it prints
    without it, over a statistics period of frames, in which the statistics
    build does print its line."""
    outputs = {}
    for name, env in (("unset", {}), ("set", OLD_STATS_VARIABLE)):
        with ctx.session(f"stats_variable_{name}", env=env) as s:
            play_one_stats_period(s)
            # Status 0 and exactly the start-up text, no statistics line.
            ctx.finish(s)
        outputs[name] = s.game.stdout()
    check_output(outputs["set"], outputs["unset"],
                 "output with FPS_DEMO_STATS=1, against the output without it,")
    # The same wait is long enough for the statistics build to print its
    # line: had the variable turned the line on, it would have shown.
    with ctx.session("stats_variable_stats_build", binary=ctx.stats_binary) as s:
        play_one_stats_period(s)
        code = s.close(timeout=60.0)
    check(code == 0, f"statistics build: exit status {code} after the close request")
    check(STATS_LINE.search(s.game.stdout()), "the statistics build printed no line in the wait")
    check_no_sanitizer_report(s.game)
