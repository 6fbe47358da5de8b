#!/usr/bin/python3
"""check_install.py - the game installs, starts from anywhere, uninstalls.

    check_install.py --work DIR [--no-deb]

DIR must not exist, or be one an earlier run made (it holds the marker of
work_dir.py): an empty value, the current directory and any other
existing directory are refused with status 2 before anything is touched.

Builds the Debian package with scripts/build_deb.sh and requires lintian
(--pedantic) to report no error, no warning, no pedantic note and no
hardening tag on it.  Then installs the game twice:

- with cmake --install into a scratch prefix, which is then moved, so
  nothing but the menu entry may depend on where it was installed;
- as root (unless --no-deb), the package with dpkg -i.

Each time the menu entry, the AppStream data and the icon must pass
desktop-file-validate and appstreamcli validate and name each other by
the one software-centre id, and the menu entry's Exec, started as a menu
would with a bare PATH, must open the game's window and close with 0
(under the prefix before it is moved: that Exec names the install path).

Each time, from an empty directory of its own and in a private Xvfb, the
installed launcher must open the game's window, print exactly the game's
start-up text (no red line) and end with status 0 on the close request;
uninstalling (removing the install manifest's files, or dpkg --purge) must
leave no file behind.  Copies of the moved prefix that miss the data
directory, the game program or an asset must make the launcher name the
path it looked for and exit 1 without starting the game.
Exit status 0 when all of that holds.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(os.path.dirname(here))
# Run from the source tree: leave no __pycache__ behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, here)

from harness import (  # noqa: E402
    RED, Game, ScenarioFailed, Session, XServer, check, check_start_output, log)
from work_dir import make_work_dir, work_dir_argument  # noqa: E402

PACKAGE = "fps-demo"
ASSETS = os.path.join(repo, "assets")
LAUNCHER = os.path.join("games", PACKAGE)
DATA_DIR = os.path.join("share", "games", PACKAGE)
PROGRAM = os.path.join("lib", "games", PACKAGE, "fps_demo")
APP_ID = "io.github.fps_demo.fps_demo"
DESKTOP_ENTRY = os.path.join("share", "applications", APP_ID + ".desktop")
ICON = os.path.join("share", "icons", "hicolor", "128x128", "apps", APP_ID + ".png")
METAINFO = os.path.join("share", "metainfo", APP_ID + ".metainfo.xml")
# A menu's PATH without the user's own directories.  Debian's sessions add
# /usr/games, where the package's plain Exec=fps-demo is found.
MENU_PATH = "/usr/bin:/bin"
DEBIAN_MENU_PATH = MENU_PATH + ":/usr/games"
# Exec's field codes (a file, a URL, the icon, ...) a menu fills in or drops.
FIELD_CODE = re.compile(r"^%[fFuUdDnNickvm]$")
OPEN_LIMIT = 60.0
CLOSE_LIMIT = 30.0
REFUSAL_LIMIT = 30.0
# A package path's first directories that hold what it installs: walked
# before the install and after the purge, the two lists must be equal.
WATCHED_DEPTH = 3


def run(command, **kwargs):
    """Runs a command, output captured; fails with that output unless it
    ends with status 0."""
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    check(result.returncode == 0,
          f"{' '.join(command)} ended with status {result.returncode}:\n"
          f"{result.stdout[-3000:]}{result.stderr[-3000:]}")
    return result


def build_package():
    log("building the package (scripts/build_deb.sh)")
    out = run([os.path.join(repo, "scripts", "build_deb.sh")]).stdout
    deb = out.strip().splitlines()[-1]
    check(os.path.isfile(deb), f"build_deb.sh printed no package path: {out[-500:]!r}")
    log(f"package {deb}")
    return deb


def check_lintian(deb):
    result = subprocess.run(["lintian", "--pedantic", "-I", deb], capture_output=True, text=True)
    complaints = [line for line in result.stdout.splitlines()
                  if re.match(r"[EWP]: ", line) or " hardening-" in line]
    check(not complaints, "lintian reports:\n" + "\n".join(complaints))
    check(result.returncode == 0, f"lintian ended with status {result.returncode}: "
          f"{result.stderr[-1000:]}")
    log("lintian --pedantic: no error, no warning, no pedantic note, no hardening tag")


def play(launcher, work, name, extra_env=None):
    """The installed launcher, started from an empty directory of its own,
    opens the game's window, prints the game's start-up text and closes
    with status 0 on request."""
    elsewhere = os.path.join(work, name)
    os.makedirs(elsewhere)
    server = XServer(os.path.join(work, name + "-xvfb.log")).start()
    session = Session(Game(launcher, elsewhere, extra_env), server,
                      os.path.join(work, name + "-shots"))
    try:
        session.open(timeout=OPEN_LIMIT)
        code = session.close(timeout=CLOSE_LIMIT)
    finally:
        session.shutdown()
        server.stop()
    check(code == 0, f"{name}: exit status {code} after the close request, expected 0")
    out = session.game.stdout()
    check(RED not in out, f"{name}: a red line in the game's output:\n{out[-2000:]}")
    check(check_start_output(session.game, ASSETS), f"{name}: the start-up text says it failed")
    log(f"{name}: {launcher} opened the window, printed the start-up text, closed with 0")


def refusal_cases(prefix):
    """(what, change to a copy of the install, its status, its exact
    standard error); the paths are those of the copy."""
    data = os.path.join(prefix, DATA_DIR)
    program = os.path.join(prefix, PROGRAM)

    def missing(path):
        return f"{PACKAGE}: cannot start: {path} is missing or empty (reinstall {PACKAGE})\n"

    def remove(path):
        return lambda: shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)

    def empty(path):
        return lambda: open(path, "wb").close()

    return [
        ("no data directory", remove(data),
         f"{PACKAGE}: cannot start: no game data directory {data} (reinstall {PACKAGE})\n"),
        ("no game program", remove(program),
         f"{PACKAGE}: cannot start: no game program {program} (reinstall {PACKAGE})\n"),
        ("an asset missing", remove(os.path.join(data, "monkey.obj")),
         missing(os.path.join(data, "monkey.obj"))),
        ("an asset empty", empty(os.path.join(data, "floor_vertex_shader.glsl")),
         missing(os.path.join(data, "floor_vertex_shader.glsl"))),
    ]


def check_refusals(prefix, work):
    """Each case in a copy of the install.  No display: a launcher that
    started the game anyway would leave GLFW's error on standard output."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    elsewhere = os.path.join(work, "refusals")
    os.makedirs(elsewhere)
    for case in range(len(refusal_cases(prefix))):
        copy = os.path.join(work, f"broken-{case}")
        shutil.copytree(prefix, copy, symlinks=True)
        what, change, expected = refusal_cases(copy)[case]
        change()
        result = subprocess.run([os.path.join(copy, LAUNCHER)], cwd=elsewhere, env=env,
                                capture_output=True, text=True, timeout=REFUSAL_LIMIT)
        check(result.returncode == 1, f"{what}: exit status {result.returncode}, expected 1")
        check(result.stdout == "", f"{what}: the game started: {result.stdout[:300]!r}")
        check(result.stderr == expected,
              f"{what}: the launcher said {result.stderr!r}, expected {expected!r}")
        shutil.rmtree(copy)
        log(f"refused: {what}")


def desktop_value(prefix, key):
    """A key of the menu entry's [Desktop Entry] group."""
    group = None
    with open(os.path.join(prefix, DESKTOP_ENTRY)) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and line.startswith(key + "="):
                return line[len(key) + 1:]
    check(False, f"the menu entry has no {key}")


def check_desktop_files(prefix):
    """The menu entry, the icon and the AppStream data: valid, and tied
    together by the one id."""
    run(["desktop-file-validate", os.path.join(prefix, DESKTOP_ENTRY)])
    size = run(["identify", "-format", "%m %w %h", os.path.join(prefix, ICON)]).stdout
    check(size == "PNG 128 128", f"the icon is {size!r}, expected a 128 x 128 PNG")
    icon = desktop_value(prefix, "Icon")
    check(icon == APP_ID, f"the menu entry's Icon is {icon!r}, expected {APP_ID!r}")
    metainfo = os.path.join(prefix, METAINFO)
    result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                            capture_output=True, text=True)
    complaints = [line for line in result.stdout.splitlines() if re.match(r"[EWP]: ", line)]
    check(result.returncode == 0 and not complaints,
          f"appstreamcli validate (status {result.returncode}):\n{result.stdout[-2000:]}")
    component = ElementTree.parse(metainfo).getroot()
    check(component.findtext("id") == APP_ID,
          f"the AppStream id is {component.findtext('id')!r}, expected {APP_ID!r}")
    launchable = component.findtext("launchable[@type='desktop-id']")
    check(launchable == os.path.basename(DESKTOP_ENTRY),
          f"the AppStream data launches {launchable!r}, not the installed menu entry")
    # Software centres hide a game without a content rating; the validator
    # does not ask for one.
    check(component.find("content_rating[@type='oars-1.1']/content_attribute") is not None,
          "the AppStream data has no OARS content rating")
    log("menu entry, icon and AppStream data: valid, one id, rated")


def exec_words(value):
    """Exec's words as the desktop entry format splits them: spaces part
    words, except inside double quotes, where a backslash takes the next
    character as it is."""
    words, word, quoted, escaped = [], None, False, False
    for char in value:
        if escaped:
            word, escaped = word + char, False
        elif quoted and char == "\\":
            escaped = True
        elif char == '"':
            word, quoted = word or "", not quoted
        elif char == " " and not quoted:
            if word is not None:
                words.append(word)
            word = None
        else:
            word = (word or "") + char
    check(not quoted and not escaped, f"the menu entry's Exec has an open quote: {value!r}")
    return words + ([word] if word is not None else [])


def menu_command(prefix):
    """The menu entry's Exec as a menu runs it: the value's own escapes
    undone, split, field codes dropped."""
    value = desktop_value(prefix, "Exec").replace("\\\\", "\\")
    words = [word for word in exec_words(value) if not FIELD_CODE.match(word)]
    check(len(words) == 1, f"the menu entry's Exec is not one command: {words!r}")
    return words[0].replace("%%", "%")


def play_menu_entry(prefix, work, name, path):
    """The menu entry's Exec, started with the menu's PATH, plays."""
    command = menu_command(prefix)
    log(f"{name}: the menu entry's Exec is {command!r}, PATH={path}")
    check(shutil.which(command, path=path) is not None,
          f"{name}: the menu entry's Exec {command!r} is no program a menu finds with "
          f"PATH={path}")
    play(command, work, name, {"PATH": path})


def files_left(prefix):
    return sorted(os.path.join(d, f) for d, _, files in os.walk(prefix) for f in files)


def prefix_round(work):
    """cmake --install into one prefix, moved to another before use."""
    staged = os.path.join(work, "staged")
    prefix = os.path.realpath(os.path.join(work, "moved"))
    run(["cmake", "--install", os.path.join(repo, "build"), "--prefix", staged])
    with open(os.path.join(repo, "build", "install_manifest.txt")) as f:
        manifest = [prefix + path[len(staged):] for path in f.read().split()]
    check_desktop_files(staged)
    play_menu_entry(staged, work, "menu-from-prefix", MENU_PATH)
    os.rename(staged, prefix)
    # Started through a link from elsewhere, as from a directory on $PATH.
    link = os.path.join(work, "bin", PACKAGE)
    os.makedirs(os.path.dirname(link))
    os.symlink(os.path.join(prefix, LAUNCHER), link)
    play(link, work, "from-prefix")
    check_refusals(prefix, work)
    for path in manifest:
        os.remove(path)
    left = files_left(prefix)
    check(not left, "files the install manifest does not name:\n" + "\n".join(left))
    log("prefix install: every file it left was in its manifest")


def package_files(deb):
    """Every path of the package that is not a directory."""
    # dpkg-deb -c: mode, owner, size, date, time, path.
    lines = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
    return [os.path.normpath("/" + line.split()[5]) for line in lines if line[0] != "d"]


def watched(deb):
    """The directories the package writes into, to the watched depth."""
    roots = set()
    for path in package_files(deb):
        parts = path.strip("/").split("/")
        roots.add("/" + "/".join(parts[:min(WATCHED_DEPTH, len(parts) - 1)]))
    return sorted(roots)


def snapshot(roots):
    """Every path under the roots, the roots too, and dpkg's own files of
    the package."""
    paths = set(glob.glob(f"/var/lib/dpkg/info/{PACKAGE}.*"))
    for root in roots:
        if os.path.lexists(root):
            paths.add(root)
        for directory, dirs, files in os.walk(root):
            paths.update(os.path.join(directory, name) for name in dirs + files)
    return paths


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", PACKAGE],
                            capture_output=True, text=True)
    return result.stdout == "installed"


def deb_round(deb, work):
    """dpkg -i, the launcher from /usr/games, dpkg --purge."""
    check(not installed(), f"{PACKAGE} is installed already: purge it before this test")
    roots = watched(deb)
    before = snapshot(roots)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        run(["dpkg", "-i", deb], env=env)
        check(installed(), f"dpkg -i left {PACKAGE} not installed")
        play(os.path.join("/usr", LAUNCHER), work, "from-package")
        check_desktop_files("/usr")
        play_menu_entry("/usr", work, "menu-from-package", DEBIAN_MENU_PATH)
    finally:
        if installed():
            run(["dpkg", "--purge", PACKAGE], env=env)
    after = snapshot(roots)
    left = sorted(after - before)
    gone = sorted(before - after)
    check(not left, "left behind by dpkg --purge:\n" + "\n".join(left))
    check(not gone, "removed by the install and purge:\n" + "\n".join(gone))
    log(f"package: purged, {len(before)} paths under {', '.join(roots)} as before")


def main():
    parser = argparse.ArgumentParser(
        description="Installs the game (prefix and, as root, the Debian package), plays it "
                    "from an unrelated directory and uninstalls it.")
    parser.add_argument("--work", required=True, type=work_dir_argument,
                        help="scratch directory: a new one, or one an earlier run made "
                             "(emptied first)")
    parser.add_argument("--no-deb", action="store_true",
                        help="build and check the package, but do not install it with dpkg")
    args = parser.parse_args()
    if not args.no_deb and os.geteuid() != 0:
        parser.error("installing the package with dpkg needs root; run as root or pass --no-deb")
    work = make_work_dir(args.work)
    try:
        deb = build_package()
        check_lintian(deb)
        prefix_round(work)
        if not args.no_deb:
            deb_round(deb, work)
    except ScenarioFailed as failure:
        log(f"FAILED: {failure}; output kept in {work}")
        return 1
    log("installed, played from elsewhere and uninstalled without a trace")
    return 0


if __name__ == "__main__":
    sys.exit(main())
