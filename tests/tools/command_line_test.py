#!/usr/bin/env python3
"""command_line_test.py - every program and script the README tells a user
to run reads its arguments the same way: --help prints a usage line and
exits 0; a wrong, empty or out-of-range argument prints the usage and one
error line naming it, and exits 2, with nothing on standard output (no
figure, no NaN).  An empty value is a slip, never taken for a default.

    command_line_test.py --source DIR --program NAME=PATH ...

Nothing is measured, built or installed: every case stops at its arguments,
and the tools a script would build or install with (cmake, apt-get, ...)
are replaced on PATH by stubs that record any call.  No case has a display.
"""

import argparse
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

CASE_TIMEOUT = 60  # seconds; a case that measures or builds would run past it
STUBBED = ("cmake", "ctest", "cpack", "make", "apt-get", "sudo", "dpkg", "dpkg-query", "Xvfb")
USAGE_LINE = re.compile(r"^usage: ", re.I | re.M)
HELP = ("--help", "-h")

# name: (how it runs, help flags, [(wrong arguments, what its error line names)],
#        tools it may start on a wrong argument).  {game} is an executable
# file, {missing} a path that does not exist, {out} a scratch folder.
TABLE = {
    "pacing_bench": ("program", HELP, [
        (["abc"], ["seconds", "abc"]),
        (["0"], ["seconds", "0"]),
        (["-5"], ["seconds", "-5"]),
        (["nan"], ["seconds", "nan"]),
        (["601"], ["seconds", "601"]),
        ([""], ["seconds"]),
        (["3", "4"], ["4"]),
    ], ()),
    "asset_load_bench": ("program", HELP, [
        (["--bogus"], ["--bogus"]),
        (["no_such_case"], ["no_such_case"]),
        (["--load-image"], ["--load-image"]),
        (["--load-image", ""], ["--load-image"]),
        (["--load-mesh", ""], ["--load-mesh"]),
        ([""], ["case"]),
    ], ()),
    "frame_bench": ("program", HELP, [
        (["--shots", "x"], ["--shots", "x"]),
        (["--shots", "5000,-1"], ["--shots", "-1"]),
        (["--shots", "1000000"], ["--shots", "1000000"]),
        (["--allocator", "fast"], ["--allocator", "fast"]),
        (["--shots", ""], ["--shots"]),
        (["--allocator", ""], ["--allocator"]),
        (["--warm-seconds", "nan"], ["--warm-seconds", "nan"]),
        (["--warm-seconds", "61"], ["--warm-seconds", "61"]),
        (["--warm-seconds", ""], ["--warm-seconds"]),
        (["--run-dir", "{missing}"], ["--run-dir", "{missing}"]),
        (["--run-dir", ""], ["--run-dir"]),
        (["--bogus"], ["--bogus"]),
    ], ()),
    "collision_bench": ("program", ("--help",), [
        (["--bogus"], ["--bogus"]),
        (["--benchmark_repetitions=abc"], ["--benchmark_repetitions=abc"]),
        (["--benchmark_filter=no_such_benchmark"], ["--benchmark_filter"]),
        (["--benchmark_filter="], ["--benchmark_filter"]),
        (["--benchmark_repetitions="], ["--benchmark_repetitions"]),
    ], ()),
    "gen_assets": ("program", HELP, [
        ([], ["directory"]),
        (["{missing}"], ["{missing}"]),
        (["{out}", "extra"], ["extra"]),
        ([""], ["directory"]),
    ], ()),
    "gen_icon": ("program", HELP, [
        ([], ["file"]),
        (["{out}/icon.png", "extra"], ["extra"]),
    ], ()),
    "bench/load_bench.py": ("script", HELP, [
        ([], ["--game"]),
        (["--game", "{missing}"], ["--game", "{missing}"]),
        (["--game", "{game}", "--loads", "5000,abc"], ["--loads", "abc"]),
        (["--game", "{game}", "--loads", "0"], ["--loads", "0"]),
        (["--game", "{game}", "--seconds", "0"], ["--seconds", "0"]),
        (["--game", ""], ["--game"]),
        (["--game", "{game}", "--loads", ""], ["--loads"]),
        (["--game", "{game}", "--seconds", ""], ["--seconds"]),
        (["--game", "{game}", "--work", ""], ["--work"]),
        (["--game", "{game}", "--loads", "5000,100001"], ["--loads", "100001"]),
        (["--game", "{game}", "--seconds", "601"], ["--seconds", "601"]),
    ], ()),
    "bench/hold_trace.py": ("script", HELP, [
        ([], ["--game"]),
        (["--game", "{missing}"], ["--game", "{missing}"]),
        (["--game", "{game}", "--load", "-3"], ["--load", "-3"]),
        (["--game", "{game}", "--seconds", "nan"], ["--seconds", "nan"]),
        (["--game", "{game}", "--seconds", "61"], ["--seconds", "61"]),
        (["--game", "{game}", "--seconds", "0.4"], ["--seconds", "0.4"]),
        (["--game", "{game}", "--load", "100001"], ["--load", "100001"]),
        (["--game", ""], ["--game"]),
        (["--game", "{game}", "--load", ""], ["--load"]),
        (["--game", "{game}", "--seconds", ""], ["--seconds"]),
        (["--game", "{game}", "--work", ""], ["--work"]),
        (["--game", "{game}", "--aim", "sky"], ["--aim", "sky"]),
        (["--game", "{game}", "--aim", ""], ["--aim"]),
    ], ()),
    # frame_bench refuses its own options, inside the Xvfb the script starts.
    "bench/run_frame_bench.sh": ("script", HELP, [
        (["--shots", "x"], ["--shots", "x"]),
        (["--shots", ""], ["--shots"]),
    ], ("Xvfb",)),
    "scripts/run_game.sh": ("script", HELP, [
        (["--bogus"], ["--bogus"]),
        (["now"], ["now"]),
        ([""], ["unrecognized argument"]),
    ], ()),
    # Its arguments go to ctest, which checks them itself.
    "scripts/run_tests.sh": ("script", HELP, [], ()),
    "scripts/demo_tour.sh": ("script", HELP, [
        (["--bogus"], ["--bogus"]),
        ([""], ["unrecognized argument"]),
    ], ()),
    "scripts/demo_tour.py": ("script", HELP, [
        (["--out", "{out}"], ["--game"]),
        (["--game", "{missing}", "--out", "{out}"], ["--game", "{missing}"]),
        (["--game", "", "--out", "{out}"], ["--game"]),
        (["--game", "{game}", "--out", ""], ["--out"]),
    ], ()),
    "tests/e2e/check_tour.py": ("script", HELP, [
        ([], ["FOLDER"]),
        (["{missing}"], ["FOLDER", "{missing}"]),
        (["{out}", "extra"], ["extra"]),
    ], ()),
    "scripts/fuzz.sh": ("script", HELP, [
        (["0"], ["seconds", "0"]),
        (["abc"], ["seconds", "abc"]),
        (["-5"], ["seconds", "-5"]),
        (["99999999999"], ["seconds", "99999999999"]),
        (["-fork=4"], ["seconds", "-fork=4"]),
        (["60", "corpus"], ["corpus"]),
        ([""], ["seconds"]),
    ], ()),
    "scripts/install_deps.sh": ("script", HELP, [
        (["--bogus"], ["--bogus"]),
        ([""], ["unrecognized argument"]),
    ], ()),
    "fuzz/make_collision_seeds.py": ("script", HELP, [
        (["--bogus"], ["--bogus"]),
        ([""], ["unrecognized arguments"]),
    ], ()),
    "scripts/build_deb.sh": ("script", HELP, [
        (["--bogus"], ["--bogus"]),
        (["now"], ["now"]),
        ([""], ["unrecognized argument"]),
    ], ()),
    "scripts/make_source_tarball.sh": ("script", HELP, [
        (["--bogus"], ["--bogus"]),
        ([""], ["unrecognized argument"]),
    ], ()),
    "tests/tools/check_source_tarball.sh": ("script", HELP, [
        (["--bogus"], ["--bogus"]),
        ([""], ["unrecognized argument"]),
    ], ()),
}


def make_stubs(folder, allowed):
    """Stand-ins for the build and install tools that log every call."""
    os.makedirs(folder)
    log = os.path.join(folder, "calls.log")
    for tool in STUBBED:
        if tool in allowed:
            continue
        path = os.path.join(folder, tool)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "{tool} $*" >>"{log}"\nexit 1\n')
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return log


def run(command, stubs):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["PATH"] = stubs + os.pathsep + env["PATH"]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, env=env, start_new_session=True)
    try:
        out, err = process.communicate(timeout=CASE_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        return None, out, err
    return process.returncode, out, err


class Checker:
    def __init__(self, work):
        self.work = work
        self.failures = []
        self.cases = 0

    def case(self, command, allowed=()):
        """Runs one case; returns its status, output and stub calls."""
        self.cases += 1
        stubs = os.path.join(self.work, f"stubs_{self.cases}")
        log = make_stubs(stubs, allowed)
        status, out, err = run(command, stubs)
        calls = open(log).read() if os.path.exists(log) else ""
        return status, out, err, calls

    def fail(self, label, why, out, err):
        self.failures.append(f"{label}: {why}\n  stdout: {out[-600:]!r}\n  stderr: {err[-600:]!r}")

    def help(self, label, command):
        status, out, err, calls = self.case(command)
        if status != 0:
            self.fail(label, f"status {status}, not 0", out, err)
        elif not USAGE_LINE.search(out):
            self.fail(label, "no usage line on standard output", out, err)
        elif calls:
            self.fail(label, f"built or installed before its help: {calls.strip()}", out, err)

    def wrong(self, label, command, names, allowed):
        status, out, err, calls = self.case(command, allowed)
        errors = [line for line in err.splitlines() if "error:" in line]
        if status != 2:
            self.fail(label, f"status {status}, not 2", out, err)
        elif out:
            self.fail(label, "printed on standard output", out, err)
        elif not USAGE_LINE.search(err):
            self.fail(label, "no usage line on standard error", out, err)
        elif len(errors) != 1 or not all(name in errors[0] for name in names):
            self.fail(label, f"not one error line naming {names}", out, err)
        elif calls:
            self.fail(label, f"built or installed: {calls.strip()}", out, err)

    def no_display(self, label, command):
        """A benchmark that draws must stop before measuring, saying why."""
        status, out, err, calls = self.case(command)
        if status in (None, 0):
            self.fail(label, f"status {status} without a display", out, err)
        elif out or "running:" in err:
            self.fail(label, "measured or printed figures", out, err)
        elif "display" not in err.lower():
            self.fail(label, "does not say the display is missing", out, err)


def fill(args, slots):
    return [arg.format(**slots) for arg in args]


def frame_bench_tree(work, frame_bench, source):
    """run_frame_bench.sh runs <its tree>/build/bench/frame_bench: a tree of
    the script, its helpers and the frame_bench under test."""
    tree = os.path.join(work, "tree")
    for folder in ("bench", "scripts", "build/bench"):
        os.makedirs(os.path.join(tree, folder))
    shutil.copy2(os.path.join(source, "bench", "run_frame_bench.sh"), os.path.join(tree, "bench"))
    for helper in ("arguments.sh", "xvfb.sh"):
        shutil.copy2(os.path.join(source, "scripts", helper), os.path.join(tree, "scripts"))
    os.symlink(frame_bench, os.path.join(tree, "build", "bench", "frame_bench"))
    return tree


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH",
                        help="a built program of the table")
    args = parser.parse_args()
    programs = dict(item.split("=", 1) for item in args.program)

    work = tempfile.mkdtemp(prefix="command_line_test.")
    slots = {"game": shutil.which("true"), "missing": os.path.join(work, "missing"),
             "out": os.path.join(work, "out")}
    os.makedirs(slots["out"])
    tree = frame_bench_tree(work, programs["frame_bench"], args.source)
    checker = Checker(work)
    for name, (kind, help_flags, wrong_cases, allowed) in TABLE.items():
        if kind == "program":
            base = [programs[name]]
        elif name == "bench/run_frame_bench.sh":
            base = [os.path.join(tree, name)]
        else:
            base = [os.path.join(args.source, name)]
        for flag in help_flags:
            checker.help(f"{name} {flag}", base + [flag])
        for wrong_args, names in wrong_cases:
            argv = fill(wrong_args, slots)
            checker.wrong(f"{name} {' '.join(argv)}", base + argv, fill(names, slots), allowed)
    checker.no_display("frame_bench without a display", [programs["frame_bench"]])
    shutil.rmtree(work)

    for failure in checker.failures:
        print(f"FAIL {failure}")
    print(f"{checker.cases - len(checker.failures)} of {checker.cases} cases passed")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
