#!/usr/bin/env python3
"""documented_commands_test.py - every path README.md and docs/*.md name
is there after the build, and every program or script among them answers
--help with status 0.

    documented_commands_test.py --source DIR --build DIR

What a page names, and what it must be:
- a script (a path in the source tree ending .sh or .py): an executable
  file that answers --help with status 0 and a usage line, as a user would
  run it from the source tree;
- a program of the build (build/... with no extension; build/ is the
  build folder given): the same, except that a game in build/run/ reads no
  argument, so it need only be an executable file;
- a file named after `source` or `.` (a helper a shell sources): a file;
- any other path into the source tree (a source file, a folder), or a
  folder of the build (the one `cd build/run` enters): there;
- a relative link: its file there, and its #anchor one of that page's
  headings.
Paths with a placeholder (<scenario>, *) and the build's folders written
with a closing / (build/tour/, which the tour writes) are not checked.
Every --help runs without a display, with the build and install tools
replaced on PATH by stubs that fail.
"""

import argparse
import glob
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

HELP_TIMEOUT = 60  # seconds; --help that builds or measures would run past it
STUBBED = ("cmake", "ctest", "make", "apt", "apt-get", "sudo", "dpkg", "dpkg-query", "Xvfb")
USAGE_LINE = re.compile(r"^usage: ", re.I | re.M)
TOP_FOLDERS = ("app", "assets", "bench", "build", "cmake", "docs", "fuzz", "game", "render",
               "scene", "scripts", "sim", "tests", "tools", ".ci")
PATH = re.compile(r"(?<![\w./~$-])((?:" + "|".join(re.escape(f) for f in TOP_FOLDERS)
                  + r")/[\w./<>*-]*)")
SOURCED = re.compile(r"(?:\bsource|(?:^|[\s;`])\.)\s+$")
LINK = re.compile(r"\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$", re.M)
SCRIPT_ENDINGS = (".sh", ".py")
GAME_FOLDER = "build/run/"


def make_stubs(folder, tools=STUBBED):
    """Stand-ins for the build and install tools (or those given) that log
    every call and fail."""
    os.makedirs(folder)
    log = os.path.join(folder, "calls.log")
    for tool in tools:
        path = os.path.join(folder, tool)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "{tool} $*" >>"{log}"\nexit 1\n')
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return log


def run_help(command, stubs, cwd):
    """(status or None on a timeout, stdout, stderr) of `command --help`."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["PATH"] = stubs + os.pathsep + env["PATH"]
    process = subprocess.Popen([command, "--help"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, env=env, cwd=cwd,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=HELP_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        return None, out, err
    return process.returncode, out, err


def pages(source):
    return [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs",
                                                                               "*.md")))


def named_paths(text):
    """Each path the text names, once, with whether a shell sources it."""
    found = {}
    for match in PATH.finditer(text):
        path = match.group(1).rstrip(".,;:")
        sourced = bool(SOURCED.search(text[max(0, match.start() - 10):match.start()]))
        found[path] = found.get(path, False) or sourced
    return found


def kind_of(path, sourced):
    if "<" in path or "*" in path or (path.startswith("build/") and path.endswith("/")):
        return None
    if sourced:
        return "sourced"
    if path.startswith("build/"):
        if "." in os.path.basename(path):
            return None  # a file a program writes, such as a package
        return "game" if path.startswith(GAME_FOLDER) else "program"
    return "script" if path.endswith(SCRIPT_ENDINGS) else "source"


def anchor(heading):
    """The anchor a heading gets on GitHub."""
    text = re.sub(r"[`*]", "", heading).strip().lower()
    return re.sub(r"\s", "-", re.sub(r"[^\w\s-]", "", text))


class Checker:
    def __init__(self, source, build, work):
        self.source = source
        self.build = build
        self.work = work
        self.failures = []
        self.checked = 0
        self.help_runs = 0

    def fail(self, page, path, why):
        self.failures.append(f"{page}: {path}: {why}")

    def resolve(self, path):
        if path.startswith("build/"):
            return os.path.join(self.build, path[len("build/"):])
        return os.path.join(self.source, path)

    def answers_help(self, page, path, command):
        self.help_runs += 1
        stubs = os.path.join(self.work, f"stubs_{self.help_runs}")
        log = make_stubs(stubs)
        status, out, err = run_help(command, stubs, self.source)
        calls = open(log).read().strip() if os.path.exists(log) else ""
        if status != 0:
            self.fail(page, path, f"--help exits with status {status}, not 0: {err[-300:]!r}")
        elif not USAGE_LINE.search(out):
            self.fail(page, path, f"--help prints no usage line: {out[-300:]!r}")
        elif calls:
            self.fail(page, path, f"--help built or installed first: {calls}")

    def path(self, page, path, sourced):
        kind = kind_of(path, sourced)
        if kind is None:
            return
        self.checked += 1
        full = self.resolve(path)
        if not os.path.exists(full):
            self.fail(page, path, f"does not exist ({full})")
        elif kind == "source" or (kind == "program" and os.path.isdir(full)):
            return
        elif not os.path.isfile(full):
            self.fail(page, path, "is not a file")
        elif kind == "sourced":
            return
        elif not os.access(full, os.X_OK):
            self.fail(page, path, "is not executable")
        elif kind in ("script", "program"):
            self.answers_help(page, path, full)

    def link(self, page, name, target):
        if re.match(r"^[a-z]+:", target):
            return  # a web address
        self.checked += 1
        file_part, _, fragment = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(page), file_part)) if file_part \
            else page
        if not os.path.exists(linked):
            self.fail(name, target, "the linked file does not exist")
        elif fragment and linked.endswith(".md"):
            with open(linked) as f:
                anchors = {anchor(h) for h in HEADING.findall(f.read())}
            if fragment not in anchors:
                self.fail(name, target, f"no heading of {os.path.basename(linked)} makes "
                                        f"#{fragment}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--build", required=True, help="the build folder build/ stands for")
    args = parser.parse_args()
    source = os.path.abspath(args.source)

    work = tempfile.mkdtemp(prefix="documented_commands_test.")
    checker = Checker(source, os.path.abspath(args.build), work)
    for page in pages(source):
        name = os.path.relpath(page, source)
        with open(page) as f:
            text = f.read()
        paths = named_paths(text)
        if name == "README.md" and not any(kind_of(p, s) == "script" for p, s in paths.items()):
            checker.fail(name, "-", "names no script: the scan itself is broken")
        for path, sourced in paths.items():
            checker.path(name, path, sourced)
        for target in sorted(set(LINK.findall(text))):
            checker.link(page, name, target)
    shutil.rmtree(work)

    for failure in checker.failures:
        print(f"FAIL {failure}")
    print(f"{checker.checked - len(checker.failures)} of {checker.checked} named paths and "
          f"links passed")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
