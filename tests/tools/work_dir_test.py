#!/usr/bin/python3
"""work_dir_test.py - the tools that empty a work directory refuse an empty
value, the current directory, one above it and an existing directory they
did not make, and delete only what they made.

    work_dir_test.py --source DIR

Every case runs inside a sandbox of its own temporary folder, the sandbox
as the current directory, with files in it and above it that must survive;
the build and install tools are stubs that fail, so a tool that wrongly
accepted its --work would stop there, inside the sandbox.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(os.path.dirname(here), "e2e"))

import documented_commands_test as pages_scan  # noqa: E402
from work_dir import MARKER, WorkDirRefused, make_work_dir, remove_work_dir  # noqa: E402

CASE_TIMEOUT = 60
KEEP = "keep.txt"

# Each tool and the arguments it needs besides --work; {game} is an
# executable file.
TOOLS = {
    "tests/e2e/check_install.py": ["--no-deb"],
    "tests/e2e/run_scenario.py": ["normal_start", "--game", "{game}", "--stats-game", "{game}"],
    "tests/e2e/soak.py": ["--game", "{game}"],
    "bench/load_bench.py": ["--game", "{game}"],
    "bench/hold_trace.py": ["--game", "{game}"],
}
# --work value -> what the error line must say.
REFUSED = {
    "": "an empty path",
    ".": "is the current directory",
    "..": "holds it",
    "existing": "was not made as a work directory",
}


class Sandbox:
    """outer/inner, inner the current directory of each case, a file to
    keep in each and in an existing directory beside them."""

    def __init__(self, root):
        self.outer = os.path.join(root, "outer")
        self.inner = os.path.join(self.outer, "inner")
        os.makedirs(os.path.join(self.inner, "existing"))
        self.kept = [os.path.join(d, KEEP) for d in
                     (self.outer, self.inner, os.path.join(self.inner, "existing"))]
        for path in self.kept:
            with open(path, "w") as f:
                f.write("must survive\n")

    def intact(self):
        return all(os.path.isfile(path) for path in self.kept)


def refusal_case(source, sandbox, stubs, tool, value):
    """None when the tool refused `value` as it must, else why not."""
    game = shutil.which("true")
    argv = [os.path.join(source, tool)] + [a.format(game=game) for a in TOOLS[tool]]
    argv += ["--work", value]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["PATH"] = stubs + os.pathsep + env["PATH"]
    result = subprocess.run(argv, cwd=sandbox.inner, env=env, capture_output=True, text=True,
                            timeout=CASE_TIMEOUT, stdin=subprocess.DEVNULL)
    errors = [line for line in result.stderr.splitlines() if "error:" in line]
    if not sandbox.intact():
        return "deleted a file it did not make"
    if result.returncode != 2:
        return f"status {result.returncode}, not 2: {result.stderr[-500:]!r}"
    if len(errors) != 1 or "--work" not in errors[0] or REFUSED[value] not in errors[0]:
        return f"not one error line naming --work and {REFUSED[value]!r}: {result.stderr!r}"
    return None


def module_cases(root):
    """make_work_dir and remove_work_dir on their own: (what, why failed)."""
    failures = []
    made = make_work_dir(os.path.join(root, "made"))
    if not os.path.isfile(os.path.join(made, MARKER)):
        failures.append(("a new directory", "no marker in it"))
    with open(os.path.join(made, "old.txt"), "w") as f:
        f.write("from an earlier run\n")
    make_work_dir(made)
    if os.listdir(made) != [MARKER]:
        failures.append(("a directory made before", f"not emptied: {os.listdir(made)}"))
    foreign = os.path.join(root, "foreign")
    os.makedirs(foreign)
    open(os.path.join(foreign, KEEP), "w").close()
    link = os.path.join(root, "link")
    os.symlink(foreign, link)
    for what, path in (("an existing directory", foreign), ("a link to one", link)):
        try:
            make_work_dir(path)
            failures.append((what, "accepted"))
        except WorkDirRefused:
            pass
        except OSError as error:
            failures.append((what, f"tried to delete it: {error}"))
    os.makedirs(foreign, exist_ok=True)
    open(os.path.join(foreign, KEEP), "w").close()
    remove_work_dir(foreign)
    if not os.path.isfile(os.path.join(foreign, KEEP)):
        failures.append(("remove_work_dir on a directory it did not make", "deleted it"))
    remove_work_dir(made)
    if os.path.exists(made):
        failures.append(("remove_work_dir on a directory it made", "left it"))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    root = tempfile.mkdtemp(prefix="work_dir_test.")
    failures = [f"work_dir.py: {what}: {why}" for what, why in module_cases(root)]
    cases = 0
    for tool in TOOLS:
        for value in REFUSED:
            cases += 1
            case_root = os.path.join(root, f"case_{cases}")
            sandbox = Sandbox(case_root)
            stubs = os.path.join(case_root, "stubs")
            pages_scan.make_stubs(stubs)
            why = refusal_case(source, sandbox, stubs, tool, value)
            if why:
                failures.append(f"{tool} --work {value!r}: {why}")
    for failure in failures:
        print(f"FAIL {failure}")
    print(f"{cases} refusals tried over {len(TOOLS)} tools; {len(failures)} failures")
    if not failures:
        shutil.rmtree(root)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
