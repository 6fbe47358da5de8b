"""harness.py - runs the real game binary in a private X server and plays it.

Everything a scenario needs lives here: the X server (Xvfb, one per
scenario, display number chosen by Xvfb itself), a fresh working directory
with its own copy of the assets, X input the way a player gives it (keys,
relative mouse motion, clicks, sent through XTEST on the harness's own
connection so they reach the game in the order sent), screenshots straight
from the X server as numpy arrays, the frames the game puts on the screen
(counted from DAMAGE events, so waits end on frames rather than on time),
the close request a window manager would send, and the small amount of
geometry needed to turn pixels back into a camera position.

No wait decides anything by the clock or by a count of frames: a wait
ends when the game shows something (a frame, a picture that changes or
holds still, a position read off the wall, a pointer back in the centre)
and fails only after a limit far beyond any machine's pace.

Screenshots are read with python-xlib rather than `import`: a full 2600 x 1550
grab then takes a few hundred milliseconds instead of a second, which matters
because the game's clock keeps running while we look.
"""

import argparse
import math
import os
import re
import select
import shutil
import struct
import subprocess
import time
import zlib

import numpy as np
from Xlib import X, XK
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.ext import damage
from Xlib.protocol import event as xevent
from work_dir import WorkDirRefused, make_work_dir

SCREEN_W = 2600
SCREEN_H = 1550
WINDOW_TITLE = "Simple OpenGL 4.0+ Demo"

# The game hands glm::perspective 45 as the vertical field of view, in
# radians: the focal length in pixels follows from that.
FOCAL = (SCREEN_H / 2.0) / math.tan(45.0 / 2.0)

START_EYE = (53.0, 2.0, 50.0)
START_YAW = 3.1415925
TURN_PER_PIXEL = 0.001  # radians per pixel of mouse motion
STRAFE_SPEED = 50.0     # units per second at one player pass per millisecond
# New frames a picture must hold unchanged to count as at rest: one frame
# can be drawn before the player thread's next pass has moved the eye.
REST_FRAMES = 2
# A nod of the view that acknowledges input (see Session.sync).
NOD_PIXELS = 125
# Looking 1.4 rad (80 degrees) up: no floor in view, so a frame takes half
# the time of a level one or less.  Down again, the pitch is level within
# a few float steps (some 1e-7 rad), which no measurement here can tell.
SKY_PIXELS = -1400
# The longest any wait for the game may take: far beyond the slowest frame
# on a busy machine, so reaching it means the game is stuck, not slow.
FRAME_LIMIT = 60.0

RED = "\x1b[0;31m"
GREEN = "\x1b[0;32m"
DIM_GREEN = "\x1b[2;32m"
RESET = "\x1b[1;0m"

# Scene order of the objects that load files: (name, mesh, image).  The floor
# has shaders of its own and no files besides; the activation area loads
# nothing.
SCENE = [
    ("projectiles", "projectile.obj", "projectile.jpg"),
    ("floor", None, None),
    ("targets", "monkey.obj", "brick.jpg"),
    ("fragments", "projectile.obj", "brick.jpg"),
    ("wallblock", "cube.obj", "brick.jpg"),
    ("monster_box", "cube.obj", "monster1.png"),
    ("bwb", "cube.obj", "brick.jpg"),
    ("turret", "turret.obj", "turret.png"),
]
OBJECT_SHADERS = ("loaded_object_vertex_shader.glsl", "loaded_object_fragment_shader.glsl")
FLOOR_SHADERS = ("floor_vertex_shader.glsl", "floor_fragment_shader.glsl")

# The brick wall of 2-unit cubes, as the player sees it: x -1..19, z -1..3,
# y up to 9; the floor drawn at y = -10 hides the bottom row's last unit.
WALL_X = (-1.0, 19.0)
WALL_Z = (-1.0, 3.0)
WALL_TOP = 9.0
FLOOR_Y = -10.0

# The targets: 27 high in the air and a row on the ground.
ROW_TARGETS = [(10.0, 3.0, float(z)) for z in range(-40, -300, -10)]
TARGET_HALF = (7.5, 5.0, 7.5)
SPAWNED_TARGET = (-10.0, 5.0, 10.0)


class ScenarioFailed(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise ScenarioFailed(message)


_start_time = time.monotonic()


def log(message):
    print(f"[{time.monotonic() - _start_time:7.2f}s] {message}", flush=True)


# ---------------------------------------------------------------------------
# X server


class XServer:
    """A private Xvfb.  stop() ends exactly the process start() began."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.proc = None
        self.display = None

    def start(self, timeout=20.0):
        read_end, write_end = os.pipe()
        with open(self.log_path, "wb") as log_file:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=log_file, stderr=subprocess.STDOUT,
                stdin=subprocess.DEVNULL)
        os.close(write_end)
        data = b""
        deadline = time.monotonic() + timeout
        try:
            # Xvfb writes the number and a newline once it accepts clients.
            while not data.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise ScenarioFailed("Xvfb reported no display number in time")
                ready, _, _ = select.select([read_end], [], [], remaining)
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        raise ScenarioFailed("Xvfb exited before reporting a display: "
                                             + self._log_text())
                    data += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + data.decode().strip()
        log(f"Xvfb {self.display} started (pid {self.proc.pid})")
        return self

    def _log_text(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False


# ---------------------------------------------------------------------------
# Working directory and the game process


def png_bytes(width, height, pixel):
    """An 8-bit RGB PNG.  The game decodes an image by its content, not its
    name, and takes only PNG and JPEG, so a .jpg name may hold it."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type: none
        for x in range(width):
            rows += bytes(pixel(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


# Key-coloured stand-ins for the real images.  Behaviour scenarios measure
# positions and events from pixels, and a colour nothing else in the scene
# has makes that independent of how the real textures look.  Bricks (wall,
# big box, targets, debris) are magenta in vertical stripes so that sliding
# along the wall visibly shifts the picture; shots are yellow.
MAGENTA_STRIPES = png_bytes(64, 64, lambda x, y: (255, 0, 255) if (x // 8) % 2 else (150, 0, 150))
YELLOW = png_bytes(8, 8, lambda x, y: (255, 255, 0))
CYAN = png_bytes(8, 8, lambda x, y: (0, 200, 200))
GREEN_IMAGE = png_bytes(8, 8, lambda x, y: (0, 160, 0))
KEYED_IMAGES = {
    "brick.jpg": MAGENTA_STRIPES,
    "projectile.jpg": YELLOW,
    "monster1.png": CYAN,
    "turret.png": GREEN_IMAGE,
}


def prepare_workdir(workdir, assets_dir, remove=(), replace=None):
    """A fresh directory holding a copy of every asset next to the game.
    The run directory also holds both builds of the game: executables stay
    out, no asset is one.  Only a directory made here before is emptied."""
    try:
        make_work_dir(workdir)
    except WorkDirRefused as refused:
        raise ScenarioFailed(f"cannot prepare the game's directory: {refused}") from None
    for name in sorted(os.listdir(assets_dir)):
        source = os.path.join(assets_dir, name)
        if not os.path.isfile(source) or os.stat(source).st_mode & 0o111:
            continue
        shutil.copy2(source, os.path.join(workdir, name))
    for name in remove:
        path = os.path.join(workdir, name)
        check(os.path.exists(path), f"cannot remove {name}: it is not among the assets")
        os.remove(path)
    for name, data in (replace or {}).items():
        with open(os.path.join(workdir, name), "wb") as f:
            f.write(data)


def game_binary(path):
    """argparse type of a --game option: the path of an executable file,
    refused with argparse's usage error (status 2) before anything starts."""
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        raise argparse.ArgumentTypeError(f"not an executable file: {path}")
    return os.path.abspath(path)


def directory_path(text):
    """argparse type of a directory option (--out, --work): a path, made
    absolute; an empty value is refused rather than read as the current
    directory."""
    if not text:
        raise argparse.ArgumentTypeError("an empty path")
    return os.path.abspath(text)


def find_dri_driver():
    """The software rasteriser's DRI module, found next to Mesa's GLX library."""
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "libGLX_mesa.so.0" in line and "=>" in line:
            lib = line.split("=>")[1].strip()
            candidate = os.path.join(os.path.dirname(lib), "dri", "swrast_dri.so")
            if os.path.exists(candidate):
                return candidate
    raise ScenarioFailed("swrast_dri.so not found next to libGLX_mesa.so.0")


def sanitizer_environment(sanitizer, cxx, tsan_suppressions):
    env = {}
    if sanitizer == "address":
        asan = subprocess.run([cxx, "-print-file-name=libasan.so"], capture_output=True,
                              text=True, check=True).stdout.strip()
        check(os.path.isabs(asan), f"compiler does not know libasan.so ({asan})")
        # LeakSanitizer reports the DRI driver's allocations as leaked once
        # the driver is unloaded at exit; preloaded, it stays mapped.
        env["LD_PRELOAD"] = os.path.realpath(asan) + " " + find_dri_driver()
    elif sanitizer == "thread":
        env["TSAN_OPTIONS"] = f"suppressions={tsan_suppressions} halt_on_error=1"
    return env


class Game:
    """The game process in its working directory; output goes to files."""

    def __init__(self, binary, workdir, extra_env=None, closed=()):
        self.binary = binary
        self.workdir = workdir
        self.extra_env = dict(extra_env or {})
        # Standard descriptors the game starts without, as some launchers
        # start it.
        self.closed = tuple(closed)
        self.proc = None
        self.stdout_path = os.path.join(workdir, "stdout.txt")
        self.stderr_path = os.path.join(workdir, "stderr.txt")
        self.pid = None

    def start(self, display):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        if display is None:
            env.pop("DISPLAY", None)
        else:
            env["DISPLAY"] = display
        env.update(self.extra_env)
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen([self.binary], cwd=self.workdir, env=env,
                                         stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                         preexec_fn=self._close_descriptors)
        self.pid = self.proc.pid
        log(f"game started (pid {self.pid}) in {self.workdir}")

    def _close_descriptors(self):
        for descriptor in self.closed:
            os.close(descriptor)

    def descriptor_target(self, descriptor):
        """What one of the running game's descriptors is open on."""
        return os.readlink(f"/proc/{self.pid}/fd/{descriptor}")

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout):
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise ScenarioFailed(f"the game did not exit within {timeout} s")
        log(f"game exited with status {code}")
        return code

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", errors="surrogateescape")

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def rss_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise ScenarioFailed("no VmRSS line")


# ---------------------------------------------------------------------------
# Expected console output


def image_size(path):
    """(width, height) when the file decodes as an image, else None."""
    result = subprocess.run(["identify", "-format", "%w %h\n", path], capture_output=True,
                            text=True)
    if result.returncode != 0 or not result.stdout.strip():
        return None
    width, height = result.stdout.splitlines()[0].split()
    return int(width), int(height)


def shader_block(workdir, name):
    """What loading one shader prints, and whether it loaded."""
    path = os.path.join(workdir, name)
    if not os.path.exists(path):
        return f"File not found:  {name}\n", False
    with open(path, "rb") as f:
        text = f.read().replace(b"\r\n", b"\n").decode("utf-8", errors="surrogateescape")
    count = len(text.encode("utf-8", errors="surrogateescape"))
    # Echo of the source, then the (empty) compile log, then the verdict.
    return (f"{DIM_GREEN}Read shader in file {name} ({count} bytes)\n{RESET}"
            f"{text}\n\n{GREEN}Compile Success{RESET}\n"), True


def expected_output(workdir, threads):
    """The exact console text of a start in this working directory, and
    whether start-up succeeds.  Mirrors the scene order of the loaders."""
    parts = [f"Supported threads:  {threads}\n"]
    for _name, mesh, image in SCENE:
        ok = True
        if mesh is None:
            shaders = FLOOR_SHADERS
        else:
            shaders = OBJECT_SHADERS
            if not os.path.exists(os.path.join(workdir, mesh)):
                parts.append(f"Loading failed!  Cannot open file [{mesh}]\n\n")
            size = image_size(os.path.join(workdir, image))
            if size is None:
                parts.append(f"{RED}Image failed to load:  {image}\n{RESET}")
            else:
                parts.append(f"Loaded image, {size[0]} by {size[1]}\n")
        for shader in shaders:
            text, loaded = shader_block(workdir, shader)
            parts.append(text)
            ok = ok and loaded
        if not ok:
            parts.append(f"{RED}Compile Failed, giving up!{RESET}\n")
            return "".join(parts), False
    return "".join(parts), True


def check_output(actual, expected, what="console output"):
    if actual == expected:
        return
    import difflib
    diff = difflib.unified_diff([repr(l) for l in expected.splitlines(True)],
                                [repr(l) for l in actual.splitlines(True)],
                                "expected", "actual", lineterm="", n=2)
    text = "\n".join(list(diff)[:80])
    raise ScenarioFailed(f"{what} differs from the expected text:\n{text}")


def check_start_output(game, workdir):
    """The whole output of a run that started (or failed to) in workdir."""
    out = game.stdout()
    m = re.match(r"Supported threads:  (\d+)\n", out)
    check(m is not None, f"output does not begin with the thread count: {out[:120]!r}")
    check(int(m.group(1)) >= 1, "thread count below 1")
    expected, started = expected_output(workdir, m.group(1))
    check_output(out, expected)
    return started


SANITIZER_REPORT = re.compile(r"(ERROR: (Address|Leak|Thread)Sanitizer|WARNING: ThreadSanitizer|"
                              r"runtime error:|SUMMARY: \w+Sanitizer)")


def check_no_sanitizer_report(game):
    err = game.stderr()
    m = SANITIZER_REPORT.search(err)
    check(m is None, "sanitizer report on stderr:\n" + err[max(0, m.start() - 200):m.start() + 3000]
          if m else "")


# ---------------------------------------------------------------------------
# The running game in its X server


class Session:
    """One game in one private X server: window, input, screenshots."""

    def __init__(self, game, server, shots_dir):
        self.game = game
        self.server = server
        self.shots_dir = shots_dir
        os.makedirs(shots_dir, exist_ok=True)
        self.xd = None
        self.window = None
        self.centre = (SCREEN_W // 2, SCREEN_H // 2)
        self.yaw = np.float32(START_YAW)  # the game's view angles, followed
        self.pitch = np.float32(0.0)
        self.started_at = None
        self.held = set()
        self.pending = []
        self.frame_event = None  # the DAMAGE event code, once watching

    # -- start and stop -----------------------------------------------------

    def open(self, timeout=60.0):
        """Starts the game and waits for its window and a first drawn frame."""
        self.xd = xdisplay.Display(self.server.display)
        # Xvfb answers its first full-screen read slowly (seconds, while the
        # game keeps it busy); pay for that before the game's clock starts.
        self.grab()
        self.started_at = time.monotonic()
        self.game.start(self.server.display)
        deadline = time.monotonic() + timeout
        while self.window is None:
            check(self.game.running(), "the game exited before opening its window "
                  f"(status {self.game.proc.returncode})")
            check(time.monotonic() < deadline, "no game window appeared in time")
            self.window = self._find_window(self.xd.screen().root)
            if self.window is None:
                time.sleep(0.1)
        geometry = self.window.get_geometry()
        origin = self.window.translate_coords(self.xd.screen().root, 0, 0)
        self.centre = (-origin.x + geometry.width // 2, -origin.y + geometry.height // 2)
        check((geometry.width, geometry.height) == (SCREEN_W, SCREEN_H),
              f"window is {geometry.width} x {geometry.height}")
        # The floor fills the lower half once the first frame is drawn.
        while True:
            check(self.game.running(), "the game exited before drawing")
            check(time.monotonic() < deadline, "the game drew no frame in time")
            bottom = self.grab((0, SCREEN_H - 40, SCREEN_W, 40))
            if bottom.max() > 20:
                break
            time.sleep(0.1)
        self._watch_frames()
        log("window open and drawing")
        return self

    def wait_landed(self, timeout=FRAME_LIMIT):
        """The player starts 8 units up and falls; nothing else moves in the
        first seconds, so a picture that holds over new frames means it has
        landed."""
        return self.still(timeout=timeout, what="the view to come to rest after the start")

    def since_start(self):
        """Seconds since the game process was started.  Its worker threads
        start later, once the scene has loaded, so this never falls short
        of the time their passes have had."""
        return time.monotonic() - self.started_at

    def _find_window(self, parent):
        try:
            for child in parent.query_tree().children:
                try:
                    if child.get_wm_name() == WINDOW_TITLE:
                        return child
                except xerror.XError:
                    continue
                found = self._find_window(child)
                if found is not None:
                    return found
        except xerror.XError:
            pass
        return None

    def request_close(self):
        """What a window manager sends when the close button is pressed."""
        protocols = self.xd.intern_atom("WM_PROTOCOLS")
        delete = self.xd.intern_atom("WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=self.window, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(message, event_mask=X.NoEventMask)
        self.xd.flush()
        log("close requested")

    def close(self, timeout=15.0):
        """Releases held keys, asks the window to close, returns the status."""
        for key in list(self.held):
            self.key_up(key)
        self.request_close()
        start = time.monotonic()
        code = self.game.wait_exit(timeout)
        log(f"closed {time.monotonic() - start:.2f} s after the request")
        return code

    def shutdown(self):
        """Whatever happened: no game and no X connection left behind, and
        the pictures taken on the disk."""
        self.game.kill()
        self.write_pictures()
        if self.xd is not None:
            try:
                self.xd.close()
            except Exception:
                pass
            self.xd = None

    # -- frames -------------------------------------------------------------

    def _watch_frames(self):
        """Each frame the game puts on the screen damages its window, and
        the X server reports every such rectangle to this connection.  The
        server serves DAMAGE only to a client that has asked its version."""
        self.xd.damage_query_version()
        self.window.damage_create(damage.DamageReportRawRectangles)
        self.frame_event = self.xd.extension_event.DamageNotify
        self.xd.sync()

    def wait_frames(self, count=1, timeout=FRAME_LIMIT):
        """Returns once count whole frames have reached the screen after
        the call: every row of the window repainted count times.  A round
        trip first, so the reports of frames put before the call are in
        and can be dropped."""
        self.xd.sync()
        while self.xd.pending_events():
            self.xd.next_event()
        repainted = np.zeros(SCREEN_H, dtype=np.int64)
        deadline = time.monotonic() + timeout
        while repainted.min() < count:
            check(self.game.running(), "the game exited while drawing")
            remaining = deadline - time.monotonic()
            check(remaining > 0, f"the game put no new frame on the screen in {timeout} s")
            if not self.xd.pending_events():
                select.select([self.xd], [], [], min(remaining, 0.5))
                continue
            event = self.xd.next_event()
            if event.type == self.frame_event:
                area = event.area
                repainted[max(0, area.y):area.y + area.height] += 1

    def settle(self):
        """The game takes input at the start of a frame and shows that frame
        only after drawing it, and the player thread may still make one
        step after a key's release: two new frames show the result."""
        self.wait_frames(REST_FRAMES)

    # -- input ----------------------------------------------------------------

    def _keycode(self, key):
        keysym = XK.string_to_keysym(key)
        check(keysym != 0, f"unknown key {key}")
        return self.xd.keysym_to_keycode(keysym)

    def _fake(self, event_type, detail, x=0, y=0):
        """One input event through XTEST; the round trip makes sure the
        server has handled it (and everything sent before) on return."""
        self.xd.xtest_fake_input(event_type, detail, x=x, y=y)
        self.xd.sync()

    def key_down(self, key):
        self._fake(X.KeyPress, self._keycode(key))
        self.held.add(key)

    def key_up(self, key):
        self._fake(X.KeyRelease, self._keycode(key))
        self.held.discard(key)
        self.sync()

    def hold(self, key, seconds):
        """Holds a key for a time, for random play or a move whose result
        is looked at afterwards; the game polls once a frame, so holds
        under a couple of frames may not register at all."""
        self.key_down(key)
        time.sleep(max(seconds, 0.05))
        self.key_up(key)

    def press(self, key, frames=REST_FRAMES):
        """Holds a key while the game puts frames on the screen.  The game
        takes the press and the release each with the input of a frame, so
        it holds the key for about that many frames, one more or less; how
        far that goes depends on the pace, and callers look where it went."""
        self.key_down(key)
        self.wait_frames(frames)
        self.key_up(key)

    def tap(self, key):
        """Holds a key for one frame of the game, however long its frames
        take: the release goes out as soon as the game has taken the press
        (a nod sent behind it has put the pointer back in the centre), so
        the next frame's input brings it.  Now and then both arrive in one
        poll and the tap moves nothing; callers look where it went."""
        first, second = self._nod_order()
        self.key_down(key)
        self._move_pointer(0, first)
        self._fake(X.KeyRelease, self._keycode(key))
        self.held.discard(key)
        self._move_pointer(0, second)
        self.settle()

    def in_the_sky(self, move):
        """Looks up into the sky, makes the move, looks level again.
        Walking follows the yaw alone, so the move goes where it would have
        gone; but with no floor in view a frame takes half the time or less,
        and the game, which takes input once a frame, times a key finer."""
        self.turn(0, SKY_PIXELS)
        move()
        self.turn(0, -SKY_PIXELS)

    def sync(self):
        """Returns once the game has handled all input sent so far.  A key
        release still queued keeps the player walking.  Input is handled in
        order, so a nod of the view and back, each acknowledged by the
        pointer's return to the centre, comes after everything before it.
        A nod, not a turn: walking follows the yaw alone.  125 pixels is
        0.125 rad, exact in float, so the round trip restores a level view
        bit for bit and pictures before and after still compare."""
        for step in self._nod_order():
            self._move_pointer(0, step)
        self.settle()

    def _nod_order(self):
        """Down and up, or up and down: whichever round trip of NOD_PIXELS
        brings the pitch back to exactly what it is."""
        if _turned(_turned(self.pitch, NOD_PIXELS), -NOD_PIXELS) == self.pitch:
            return NOD_PIXELS, -NOD_PIXELS
        return -NOD_PIXELS, NOD_PIXELS

    def click(self, button):
        self._fake(X.ButtonPress, button)
        self._fake(X.ButtonRelease, button)

    def pointer(self):
        q = self.xd.screen().root.query_pointer()
        return q.root_x, q.root_y

    def turn(self, dx, dy=0):
        """Relative mouse motion in pixels: +dx turns right, -dy looks up.
        Returns when a frame drawn after the turn is on the screen."""
        self._move_pointer(dx, dy)
        self.settle()

    def _move_pointer(self, dx, dy, timeout=FRAME_LIMIT):
        """Sent in pieces that stay on screen, each one only after the game
        has put the pointer back in the centre, so no motion is lost and
        each piece is one cursor callback.  The angles are followed here in
        the game's own float arithmetic."""
        remaining_x, remaining_y = int(dx), int(dy)
        while remaining_x or remaining_y:
            step_x = max(-400, min(400, remaining_x))
            step_y = max(-400, min(400, remaining_y))
            # Relative motion; on return the server has moved the pointer.
            self._fake(X.MotionNotify, 1, step_x, step_y)
            remaining_x -= step_x
            remaining_y -= step_y
            self.yaw = _turned(self.yaw, step_x)
            self.pitch = _turned(self.pitch, step_y)
            # The game reads the motion, turns, and warps the pointer back.
            # A second piece must not land before that warp: GLFW takes an
            # event at the centre for the echo of its own warp and drops it.
            deadline = time.monotonic() + timeout
            while self.pointer() != self.centre:
                check(self.game.running(), "the game exited while turning")
                check(time.monotonic() < deadline, "the game did not take the mouse motion")
                time.sleep(0.005)

    # -- screenshots ----------------------------------------------------------

    def grab(self, box=None):
        """RGB pixels of the screen, or of box = (x, y, width, height)."""
        x, y, w, h = box if box is not None else (0, 0, SCREEN_W, SCREEN_H)
        image = self.xd.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        pixels = np.frombuffer(image.data, dtype=np.uint8).reshape(h, w, 4)
        return pixels[:, :, 2::-1].copy()

    def still(self, box=None, mask=None, tolerance=0.0, timeout=FRAME_LIMIT,
              what="the view to hold still"):
        """A picture of a scene at rest: two looks REST_FRAMES new frames
        apart that agree.  Once the turret fires, shots fly everywhere:
        then compare only mask() of the looks, and allow a small fraction
        of pixels to differ."""
        def same(a, b):
            if mask is None:
                return np.array_equal(a, b)
            return float((mask(a) != mask(b)).mean()) <= tolerance

        deadline = time.monotonic() + timeout
        previous = self.grab(box)
        while True:
            self.wait_frames(REST_FRAMES)
            current = self.grab(box)
            if same(previous, current):
                return current
            check(time.monotonic() < deadline, f"timed out after {timeout} s waiting for {what}")
            previous = current

    def save(self, pixels, name):
        """Keeps a picture for the scenario's directory.  Writing a PNG takes
        longer than the game's clock can spare, so it happens at the end."""
        self.pending.append((name, pixels))

    def write_pictures(self):
        for name, pixels in self.pending:
            save_png(pixels, os.path.join(self.shots_dir, name + ".png"))
        self.pending = []


# ---------------------------------------------------------------------------
# The game's threads, read from /proc


# The four worker threads name themselves as they start (sim/worker_loops.h).
WORKER_THREADS = ("player_movement", "object_movement", "animation", "collision")
# How much nicer the drawing threads are than the workers, and the kernel's
# nicest value (app/render_priority.h).
RENDER_NICE_INCREMENT = 5
NICEST = 19


def game_threads(pid):
    """Thread id -> (name, nice value, nanoseconds it has run) of every
    thread of the process now; a thread gone while it was read is left out."""
    threads = {}
    task = f"/proc/{pid}/task"
    for entry in os.listdir(task):
        try:
            with open(f"{task}/{entry}/stat") as f:
                stat = f.read()
            with open(f"{task}/{entry}/schedstat") as f:
                ran_ns = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        # Fields after the name start at the third, the state; nice is the 19th.
        nice = int(stat[stat.rindex(")") + 2:].split()[16])
        threads[int(entry)] = (name, nice, ran_ns)
    return threads


def check_workers_run(session, timeout=FRAME_LIMIT):
    """Evidence from outside that the game's four workers run, and at the
    priority the start-up order gives them: each names itself as its loop
    begins, so one thread of each name must be there; each must run on
    (its time on a CPU grows while the game draws frames); and each keeps
    the nice value the game started with (this process's), while the main
    thread, listed before they started and lowered after, is nicer."""
    pid = session.game.pid
    start_nice = os.getpriority(os.PRIO_PROCESS, 0)
    deadline = time.monotonic() + timeout
    while True:
        # A thread just started may not have named itself yet.
        threads = game_threads(pid)
        named = {}
        for tid, (name, _, _) in threads.items():
            named.setdefault(name, []).append(tid)
        listing = ", ".join(sorted(f"{name} ({nice})" for name, nice, _ in threads.values()))
        counts = {name: len(named.get(name, [])) for name in WORKER_THREADS}
        check(all(count <= 1 for count in counts.values()),
              f"more than one thread of a name among {counts} (the game's threads and nice "
              f"values: {listing})")
        if all(counts.values()):
            break
        check(time.monotonic() < deadline,
              f"no thread named {', '.join(n for n, c in counts.items() if not c)} in the game "
              f"after {timeout} s of frames (its threads and nice values: {listing})")
        session.wait_frames(1)
    workers = {name: named[name][0] for name in WORKER_THREADS}
    for name, tid in workers.items():
        check(threads[tid][1] == start_nice,
              f"worker {name} runs at nice {threads[tid][1]}, expected the game's starting "
              f"{start_nice} (its threads and nice values: {listing})")
    drawing = min(start_nice + RENDER_NICE_INCREMENT, NICEST)
    check(threads[pid][1] == drawing,
          f"the main thread runs at nice {threads[pid][1]}, expected {drawing} "
          f"(its threads and nice values: {listing})")
    first = {name: threads[tid][2] for name, tid in workers.items()}
    while True:
        session.wait_frames(1)
        now = game_threads(pid)
        idle = [name for name, tid in workers.items()
                if tid not in now or now[tid][2] == first[name]]
        if not idle:
            break
        check(time.monotonic() < deadline,
              f"workers {', '.join(idle)} did not run while the game drew frames for {timeout} s")
    log(f"workers {', '.join(WORKER_THREADS)} run at nice {start_nice}, the main thread at "
        f"{drawing}")


def _turned(angle, pixels):
    """angle - pixels / 1000 as the cursor callback computes it: in double,
    stored as float."""
    return np.float32(np.float64(angle) - pixels * TURN_PER_PIXEL)


def save_png(pixels, path, width=None):
    h, w, _ = pixels.shape
    header = b"P6\n%d %d\n255\n" % (w, h)
    command = ["convert", "ppm:-"]
    if width is not None:
        command += ["-resize", f"{width}x"]
    subprocess.run(command + [path], input=header + pixels.tobytes(), check=True)


# ---------------------------------------------------------------------------
# Pixels


def magenta_mask(p):
    r, g, b = (p[..., i].astype(np.int16) for i in range(3))
    return (r >= 90) & (b >= 90) & (g <= 60) & (np.abs(r - b) <= 60)


def yellow_mask(p):
    r, g, b = (p[..., i].astype(np.int16) for i in range(3))
    return (r >= 150) & (g >= 150) & (b <= 100)


def black_mask(p):
    return p.max(axis=2) <= 8


def count_blobs(mask):
    """Connected groups of set pixels (8-neighbourhood), joined row by row
    from the runs of each row, so a shot right in front of the eye that
    covers much of the picture costs no more than a small one."""
    parent = []

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    above = []
    for row in mask:
        current = []
        if row.any():
            for start, end in runs(row):
                label = len(parent)
                parent.append(label)
                for a_start, a_end, a_label in above:
                    # Touching, diagonally included.
                    if a_start <= end and a_end >= start:
                        parent[root(a_label)] = root(label)
                current.append((start, end, label))
        above = current
    return sum(1 for i in range(len(parent)) if root(i) == i)


def runs(flags, max_gap=0):
    """(start, end) of the runs of True in a 1-D array, end exclusive;
    gaps up to max_gap pixels are bridged."""
    idx = np.flatnonzero(flags)
    if len(idx) == 0:
        return []
    breaks = np.flatnonzero(np.diff(idx) > max_gap + 1)
    starts = np.concatenate(([idx[0]], idx[breaks + 1]))
    ends = np.concatenate((idx[breaks] + 1, [idx[-1] + 1]))
    return list(zip(starts.tolist(), ends.tolist()))


# ---------------------------------------------------------------------------
# Geometry: world points to pixels and back


def look_direction(yaw, pitch):
    return np.array([math.cos(pitch) * math.sin(yaw), math.sin(pitch),
                     math.cos(pitch) * math.cos(yaw)])


def project(point, eye, yaw, pitch=0.0):
    """Continuous screen position (x, y) and depth of a world point, as the
    game's lookAt and perspective place it; depth <= 0 is behind the eye."""
    forward = look_direction(yaw, pitch)
    right = np.cross(forward, [0.0, 1.0, 0.0])
    right /= np.linalg.norm(right)
    up = np.cross(right, forward)
    d = np.asarray(point, dtype=float) - np.asarray(eye, dtype=float)
    depth = float(d @ forward)
    if depth <= 1e-6:
        return None, None, depth
    return (SCREEN_W / 2 + FOCAL * float(d @ right) / depth,
            SCREEN_H / 2 - FOCAL * float(d @ up) / depth, depth)


def project_box(centre, half, eye, yaw, pitch=0.0):
    """Screen bounding box (x0, y0, x1, y1) of a box wholly in front of the eye."""
    xs, ys = [], []
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                corner = (centre[0] + sx * half[0], centre[1] + sy * half[1],
                          centre[2] + sz * half[2])
                x, y, depth = project(corner, eye, yaw, pitch)
                if x is None:
                    return None
                xs.append(x)
                ys.append(y)
    return min(xs), min(ys), max(xs), max(ys)


def clip_box(box):
    x0, y0, x1, y1 = box
    x0, x1 = max(0, int(math.floor(x0))), min(SCREEN_W, int(math.ceil(x1)))
    y0, y1 = max(0, int(math.floor(y0))), min(SCREEN_H, int(math.ceil(y1)))
    return x0, y0, x1, y1


class WallFix:
    """The camera position read off the brick wall's north face."""

    def __init__(self, x, eye_height, z, columns, rows):
        self.x = x
        self.eye_height = eye_height
        self.z = z
        self.columns = columns
        self.rows = rows

    def __repr__(self):
        eye = "?" if self.eye_height is None else f"{self.eye_height:.2f}"
        return (f"(x {self.x:.2f}, eye {eye}, z {self.z:.2f}; wall columns "
                f"{self.columns}, rows {self.rows})")


def _wall_fix_from_run(mask, start, end, known_x=None):
    """The fix a run of keyed columns on the horizon gives if it is the
    wall, or None when its edges leave the screen."""
    horizon = SCREEN_H // 2
    columns = mask[:, start:end]
    # Per column, the keyed run through the horizon row: how far it
    # reaches up and down before the first unkeyed pixel.
    up = columns[:horizon][::-1]
    reach_up = np.where(up.all(axis=0), horizon, np.argmin(up, axis=0))
    down = columns[horizon:]
    reach_down = np.where(down.all(axis=0), SCREEN_H - horizon, np.argmin(down, axis=0))
    tops = horizon - reach_up
    bottoms = horizon + reach_down
    top = int(tops.min())
    # The front face is the nearest part: its top edge is the highest, and
    # level, where an end face's top edge slopes away toward the horizon.
    front = np.flatnonzero(tops == top)
    left = start + int(front[0])
    right = start + int(front[-1]) + 1
    bottom = int(bottoms[front].max())
    if top > 0 and bottom < SCREEN_H:
        above = SCREEN_H / 2 - top
        below = bottom - SCREEN_H / 2
        distance = (WALL_TOP - FLOOR_Y) * FOCAL / (above + below)
        eye = (WALL_TOP * below + FLOOR_Y * above) / (above + below)
    elif left > 0 and right < SCREEN_W:
        # Too close for both edges: the width alone gives the distance.
        distance = (WALL_X[1] - WALL_X[0]) * FOCAL / (right - left)
        eye = None
    elif known_x is not None and (left > 0 or right < SCREEN_W):
        # One end in view, and x known (a walk straight ahead keeps it).
        if right < SCREEN_W:
            offset, column = WALL_X[1] - known_x, right
        else:
            offset, column = WALL_X[0] - known_x, left
        if abs(column - SCREEN_W / 2) < 50:
            return None
        distance = offset * FOCAL / (column - SCREEN_W / 2)
        return WallFix(known_x, None, WALL_Z[1] + distance, (left, right), (top, bottom))
    else:
        return None
    estimates = []
    if left > 0:
        estimates.append(WALL_X[0] - (left - SCREEN_W / 2) * distance / FOCAL)
    if right < SCREEN_W:
        estimates.append(WALL_X[1] - (right - SCREEN_W / 2) * distance / FOCAL)
    if not estimates:
        return None
    if len(estimates) == 2:
        # Past an end the end face shows beside the front face and blurs
        # that side's edge; the other side is then the clean one.
        x_left, x_right = estimates
        if x_left > WALL_X[1]:
            x = x_left
        elif x_right < WALL_X[0]:
            x = x_right
        else:
            x = (x_left + x_right) / 2
    else:
        x = estimates[0]
    return WallFix(x, eye, WALL_Z[1] + distance, (left, right), (top, bottom))


def locate_by_wall(pixels, near_x, known_x=None):
    """Reads the camera position from a picture taken looking along -z
    (yaw pi, pitch 0) from north of the keyed wall.

    The wall's front face z = 3 spans y 9 down to the floor line y = -10.
    Its top and bottom edge rows give the distance (19 units tall) and the
    eye height (where the horizon splits them); an end column gives x.
    Other keyed objects cross the horizon too (the big brick box, whose top
    is a unit higher, and targets): the wall is the candidate whose edges
    put the eye nearest the player's standing height of 2, then the one
    nearest near_x (a rough idea of the camera's x) when only the width
    can be measured.  Close up, with the top and one end out of view, a
    known_x still gives the distance from the other end."""
    mask = magenta_mask(pixels)
    candidates = []
    for start, end in runs(mask[SCREEN_H // 2], max_gap=2):
        if end - start < 20:
            continue
        fix = _wall_fix_from_run(mask, start, end, known_x)
        if fix is None or fix.z <= WALL_Z[1] or fix.columns[1] - fix.columns[0] < 20:
            continue
        candidates.append(fix)
    check(candidates, "the wall is not in view (or too close to measure)")

    def score(fix):
        eye_error = 0.0 if fix.eye_height is None else abs(fix.eye_height - 2.0)
        return 10.0 * eye_error + abs(fix.x - near_x) / 50.0

    return min(candidates, key=score)


# ---------------------------------------------------------------------------
# Common moves


def wall_fix(session, near_x, name=None, known_x=None):
    pixels = session.still(mask=magenta_mask, tolerance=0.001)
    if name:
        session.save(pixels, name)
    fix = locate_by_wall(pixels, near_x, known_x)
    log(f"wall fix {fix}")
    return fix


def landed_fix(session, limit=FRAME_LIMIT):
    """The first fix once the player has fallen to the floor: at the start
    the eye drops from 10 to 2 in about half a second of game time."""
    def landed():
        fix = wall_fix(session, START_EYE[0])
        return fix if fix.eye_height is not None and abs(fix.eye_height - 2.0) < 0.3 else None

    deadline = time.monotonic() + limit
    while True:
        try:
            fix = landed()
        except ScenarioFailed:
            fix = None  # still high up: the eye is no good for picking the wall
        if fix is not None:
            return fix
        check(time.monotonic() < deadline, "the player never landed in view of the wall")


def strafe_to_x(session, target_x, tolerance, fix, limit=FRAME_LIMIT):
    """Side-steps (A/D, facing -z) until the wall puts the camera within
    tolerance of target_x.  How far a second of holding goes depends on how
    many player passes the machine manages, so each step learns the pace
    from the one before and aims a little short.  The game takes a press
    and a release each with the input of a frame, so a hold is off by up
    to a frame: each step is held looking up into the sky, where frames
    are quick, which keeps that well inside the tolerance on a busy
    machine too.  A step that did not register is tried again longer."""
    speed = STRAFE_SPEED
    hold = None
    deadline = time.monotonic() + limit
    while True:
        error = target_x - fix.x
        if abs(error) <= tolerance:
            return fix
        check(time.monotonic() < deadline,
              f"could not side-step to x = {target_x} in {limit} s (last {fix})")
        key = "d" if error > 0 else "a"
        wanted = max(0.05, 0.85 * abs(error) / speed)
        hold = wanted if hold is None or hold < wanted else hold * 2
        session.in_the_sky(lambda: session.hold(key, hold))
        moved = wall_fix(session, fix.x)
        distance = abs(moved.x - fix.x)
        if distance > 2.0:
            speed = distance / hold
        if distance > 0.05:
            hold = None
        fix = moved


def frames_equal(a, b):
    return a.shape == b.shape and bool(np.array_equal(a, b))


# Colour levels by which two pictures of one view may differ: pressing on
# the wall, the sideways part of a step (from the start yaw, which is not
# quite pi) can still move the eye by one float step, some 3e-8 units, near
# x = 0; the texture filtering then shifts by a level or two.
ALIKE_LEVELS = 4


def frames_alike(a, b, tolerance=0.01):
    """The same view, give or take a few things flying through it: once
    the turret fires, shots and debris cross any picture, while a camera
    that moves or turns changes nearly every pixel."""
    if a.shape != b.shape:
        return False
    differs = np.any(np.abs(a.astype(np.int16) - b) > ALIKE_LEVELS, axis=2)
    return float(differs.mean()) <= tolerance
