#!/usr/bin/python3
"""run_commands_test.py - every command README.md and docs/*.md show a user
runs for real, in a short form, and is judged by what it prints.

    run_commands_test.py --source DIR --build DIR --list
    run_commands_test.py --source DIR --build DIR --coverage
    run_commands_test.py --source DIR --build DIR --run NAME

--coverage reads the pages: each line of an indented code block, and each
program or script a page names, must belong to an entry of COMMANDS below,
and each entry's lines must still be on a page, so a newly documented
command without a run fails here.  --run runs one entry: status 0 when its
output is right, 1 when not, SKIP_STATUS (printed reason) when this machine
lacks what it needs (root, linux-perf, Xvfb, clang, the asan build) or when
.ci/run runs it in full and the entry checks only that it does.  --list
prints each entry with its CTest label and the build folder it runs in.
"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(repo, "tests", "e2e"))
sys.path.insert(0, os.path.join(repo, "bench"))

import documented_commands_test as pages_scan  # noqa: E402
from harness import Game, ScenarioFailed, Session, XServer, check, check_start_output  # noqa: E402
import load_bench  # noqa: E402

SKIP_STATUS = 77
SHORT_TIMEOUT = 120      # seconds: a quick program's short form
GAME_TIMEOUT = 600       # a game played, a build, a package
FUZZ_SECONDS = 2
QUICK_TEST = "generated_assets_up_to_date"  # what run_tests.sh runs in its short form
CODE_LINE = re.compile(r"^    (\S.*)$")
COMMENT = re.compile(r"\s+#\s.*$")
SYSTEM_INSTALL_VARIABLE = "FPS_DEMO_SYSTEM_INSTALL"
APT_TOOLS = ("apt", "apt-get", "sudo")  # stubbed where nothing may be installed

Entry = collections.namedtuple("Entry", "name lines programs label tree run")


class Skip(Exception):
    """This machine cannot run the entry; the message says why."""


def normal(line):
    return " ".join(COMMENT.sub("", line).split())


# -- running -------------------------------------------------------------------

def run(command, cwd, timeout=SHORT_TIMEOUT, env=None, shell=False):
    """(status, stdout, stderr) of a command; a timeout fails."""
    try:
        result = subprocess.run(command, cwd=cwd, env=env, shell=shell, timeout=timeout,
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise ScenarioFailed(f"{command} still ran after {timeout} s")
    return result.returncode, result.stdout, result.stderr


def run_ok(command, cwd, expect, **kwargs):
    """Runs a command that must end with 0 and print every pattern of
    `expect` (on either stream); returns its standard output."""
    status, stdout, stderr = run(command, cwd, **kwargs)
    out = stdout + stderr
    check(status == 0, f"{command}: status {status}, not 0:\n{out[-3000:]}")
    for pattern in expect:
        check(re.search(pattern, out, re.M), f"{command}: no {pattern!r} in:\n{out[-3000:]}")
    print(f"ran {command}: status 0, output as expected")
    return stdout


def need(condition, why):
    if not condition:
        raise Skip(why)


def need_xvfb():
    need(shutil.which("Xvfb"), "no Xvfb on this machine (CI has it)")


def need_root():
    need(os.geteuid() == 0, "needs root (CI runs as root)")


def play_and_close(command, workdir, work, name, expect=None):
    """The game started by `command` from `workdir` in a private Xvfb opens
    its window, prints the start-up text, and ends with 0 on the close
    request.  `expect(session)` may wait for more before the close."""
    server = XServer(os.path.join(work, name + "-xvfb.log")).start()
    session = Session(Game(command, workdir), server, os.path.join(work, name + "-shots"))
    try:
        session.open(timeout=GAME_TIMEOUT)
        if expect:
            expect(session)
        code = session.close(timeout=30.0)
    finally:
        session.shutdown()
        server.stop()
    check(code == 0, f"{command}: status {code} after the close request, not 0")
    return session.game


# -- the entries' runs ---------------------------------------------------------

def gen_assets(ctx):
    out = os.path.join(ctx.work, "assets")
    os.makedirs(out)
    run_ok([ctx.built("tools/gen_assets"), out], ctx.work, [])
    written = sorted(os.listdir(out))
    check(written, "gen_assets wrote nothing")
    for name in written:
        with open(os.path.join(out, name), "rb") as new, \
                open(os.path.join(ctx.source, "assets", name), "rb") as kept:
            check(new.read() == kept.read(), f"gen_assets wrote {name} unlike assets/{name}")
    print(f"gen_assets wrote {len(written)} files, each equal to its copy in assets/")


def asset_load_bench(ctx):
    out = run_ok([ctx.built("bench/asset_load_bench"), "mesh_attributes"], ctx.work,
                 [r"^mesh_attributes_at_budget\s+\S+\s+loaded\s"])
    check(not re.search(r"^(png16|jpeg)", out, re.M), f"the filter ran other cases:\n{out}")


def collision_bench(ctx):
    run_ok([ctx.built("bench/collision_bench"), "--benchmark_filter=collision_grid/1000$",
            "--benchmark_min_time=0.01", "--benchmark_repetitions=2"], ctx.work,
           [r"^collision_grid/1000\s.*per_shot=", r"^collision_grid/1000_median\s"])


def pacing_bench(ctx):
    run_ok([ctx.built("bench/pacing_bench"), "0.1"], ctx.work,
           [r"^probe  default  rate \d\.\d{3}", r"^loops  smallest busy render .* collision \d"])


def frame_bench(ctx):
    script = os.path.join(ctx.source, "bench", "run_frame_bench.sh")
    run_ok([script, "--help"], ctx.source, [r"^usage: bench/run_frame_bench.sh", r"--shots"])
    need_xvfb()
    for flags in ([], ["--cpu-time"]):
        run_ok([script, "--shots", "0", "--allocator", "tuned", "--warm-seconds", "1"] + flags,
               ctx.source, [r"first second", r"warmed up"], timeout=GAME_TIMEOUT)


def ctest_list(ctx):
    run_ok(["ctest", "--preset", "default", "-N"], ctx.source,
           [r"^Total Tests: [1-9]", r"command_coverage"])


def run_tests(ctx):
    script = os.path.join(ctx.source, "scripts", "run_tests.sh")
    run_ok([script, "-R", f"^{QUICK_TEST}$"], ctx.source,
           [r"100% tests passed, 0 tests failed out of 1\b", QUICK_TEST], timeout=GAME_TIMEOUT)


def stats_game(ctx):
    run_ok(["cmake", "--build", "--preset", "default", "--parallel", "2"], ctx.source, [],
           timeout=GAME_TIMEOUT)

    def a_stats_line(session):
        load_bench.Stats(session.game).wait_new(0)
    run_dir = ctx.built("run")
    game = play_and_close(os.path.join(run_dir, "fps_demo_stats"), run_dir, ctx.work, "stats",
                          a_stats_line)
    check(load_bench.STATS_LINE.search(game.stdout()), "no statistics line")
    print("fps_demo_stats from build/run printed its statistics line and closed with 0")


def load_bench_runs(ctx):
    need_xvfb()
    game = ctx.built("run/fps_demo_stats")
    script = os.path.join(ctx.source, "bench", "load_bench.py")
    # The page's third form: the wall is the harder path, and --loads and
    # --seconds of the second are given in a short form.
    run_ok([script, "--game", game, "--loads", "300", "--seconds", "1", "--aim", "wall",
            "--work", os.path.join(ctx.work, "wall")], ctx.source,
           [r"^game: .*, aim: wall$", r"^\s*load\s+fps\s+player", r"^\s+0\s+\d",
            r"^\s+300\s+\d+\.\d\s"], timeout=GAME_TIMEOUT)


def hold_trace(ctx):
    need_root()
    need(shutil.which("perf"), "no perf (linux-perf) on this machine (CI has it)")
    need_xvfb()
    script = os.path.join(ctx.source, "bench", "hold_trace.py")
    run_ok([script, "--game", ctx.built("run/fps_demo_stats"), "--load", "300",
            "--seconds", "0.5", "--work", os.path.join(ctx.work, "trace")],
           ctx.source, [r"^game: .*, aim: ahead$",
                        r"^Holds of the projectiles' lock over \d",
                        r"^collision pass\s+\d+\s+\d", r"^shots' move\s+\d+\s+\d",
                        r"^Threads of the game", r"^collision \(\d+\)\s+\d",
                        r"^player \(\d+\)"], timeout=GAME_TIMEOUT)


def fuzz(ctx):
    need(shutil.which("clang++-14"), "no clang-14 on this machine (CI has it)")
    targets = ("image", "obj_mesh", "shader_source", "collision")
    # A flag after the time must reach every target: each then says its seed.
    out = run_ok([os.path.join(ctx.source, "scripts", "fuzz.sh"), str(FUZZ_SECONDS), "-seed=1"],
                 ctx.source, [rf"^=== fuzz_{t} for {FUZZ_SECONDS} s" for t in targets] +
                 [r"^=== all fuzz targets clean"], timeout=GAME_TIMEOUT * 2)
    runs = re.findall(r"^stat::number_of_executed_units: ([1-9]\d*)", out, re.M)
    check(len(runs) == len(targets), f"not every target ran inputs: {runs}")
    for target in targets:
        with open(os.path.join(ctx.source, "build-fuzz", f"fuzz_{target}.log"),
                  errors="replace") as f:
            log_text = f.read()
        check(re.search(r"^INFO: Seed: 1$", log_text, re.M) and
              re.search(r"^Done \d+ runs in", log_text, re.M),
              f"fuzz_{target} did not run to its time with the flag:\n{log_text[-2000:]}")


def make_collision_seeds(ctx):
    copy = os.path.join(ctx.work, "fuzz")
    os.makedirs(copy)
    shutil.copy2(os.path.join(ctx.source, "fuzz", "make_collision_seeds.py"), copy)
    run_ok([sys.executable, os.path.join(copy, "make_collision_seeds.py")], ctx.work, [])
    made = sorted(os.listdir(os.path.join(copy, "corpus", "collision")))
    kept = os.path.join(ctx.source, "fuzz", "corpus", "collision")
    check(made and made == sorted(os.listdir(kept)),
          f"the seeds written ({len(made)}) are not those kept in fuzz/corpus/collision/")
    for name in made:
        with open(os.path.join(copy, "corpus", "collision", name), "rb") as new, \
                open(os.path.join(kept, name), "rb") as old:
            check(new.read() == old.read(), f"seed {name} differs from the kept one")
    print(f"make_collision_seeds.py wrote the {len(made)} kept seeds, byte for byte")


def build_deb(ctx):
    out = run_ok([os.path.join(ctx.source, "scripts", "build_deb.sh")], ctx.source, [],
                 timeout=GAME_TIMEOUT)
    deb = out.strip().splitlines()[-1]
    package_build = os.path.join(ctx.source, "build-deb")
    check(re.fullmatch(re.escape(package_build) + r"/fps-demo_[\w.+~-]+_\w+\.deb", deb),
          f"the last line is not the package's path in {package_build}: {deb!r}")
    _, fields, _ = run(["dpkg-deb", "-f", deb, "Package"], ctx.work)
    check(fields.strip() == "fps-demo", f"{deb} is not the fps-demo package: {fields!r}")
    print(f"build_deb.sh packed {deb}")
    return deb


def source_tarball(ctx):
    """The release tarball: one top folder named for the version, the
    project's own files in it, nothing of a build or of git."""
    need(os.path.isdir(os.path.join(ctx.source, ".git")),
         "packs what git tracks, and this source tree is no git checkout (a source release?)")
    out = run_ok([os.path.join(ctx.source, "scripts", "make_source_tarball.sh")], ctx.source, [])
    tarball = out.strip().splitlines()[-1]
    top = re.fullmatch(re.escape(os.path.join(ctx.source, "build")) +
                       r"/(fps-demo-\d+\.\d+\.\d+)\.tar\.gz", tarball)
    check(top, f"the last line is not the tarball's path in build/: {tarball!r}")
    _, listing, _ = run(["tar", "-tzf", tarball], ctx.work)
    names = listing.split()
    outside = [n for n in names if not n.startswith(top.group(1) + "/")]
    check(names and not outside, f"entries outside {top.group(1)}/: {outside[:5]}")
    inside = {n[len(top.group(1)) + 1:] for n in names}
    missing = {"CMakeLists.txt", "LICENSE", "README.md", "scripts/run_tests.sh"} - inside
    check(not missing, f"the tarball lacks {sorted(missing)}")
    stray = [n for n in inside if n.split("/")[0] in ("build", "build-deb", "build-asan", ".git")]
    check(not stray, f"the tarball holds build or git files: {stray[:5]}")
    print(f"make_source_tarball.sh packed {len(inside)} entries under {top.group(1)}/")


def installed_package():
    _, out, _ = run(["dpkg-query", "-W", "-f=${db:Status-Status}", "fps-demo"], "/")
    return out == "installed"


def package_round(ctx):
    need_root()
    need(os.environ.get(SYSTEM_INSTALL_VARIABLE) == "1",
         f"installs fps-demo on this machine with apt: set {SYSTEM_INSTALL_VARIABLE}=1 "
         "(.ci/run does)")
    need_xvfb()
    check(not installed_package(), "fps-demo is installed already: purge it first")
    deb = build_deb(ctx)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    # As root, the page's sudo adds nothing; the package's path is the page's glob.
    install = f"apt-get install -y ./{os.path.relpath(deb, ctx.source)}"
    try:
        run_ok(install, ctx.source, [], shell=True, env=env, timeout=GAME_TIMEOUT)
        check(installed_package(), "apt left fps-demo not installed")
        elsewhere = os.path.join(ctx.work, "elsewhere")
        os.makedirs(elsewhere)
        game = play_and_close("/usr/games/fps-demo", elsewhere, ctx.work, "package")
        check(check_start_output(game, "/usr/share/games/fps-demo"),
              "the packaged game's start-up text says it failed")
    finally:
        if installed_package():
            run_ok(["apt-get", "purge", "-y", "fps-demo"], ctx.source, [], env=env,
                   timeout=GAME_TIMEOUT)
    check(not os.path.exists("/usr/games/fps-demo"), "the launcher is left after the purge")
    print("apt installed the package, its launcher played and closed with 0, apt purged it")


def prefix_install(ctx):
    """The page's three lines with HOME in the scratch folder, so ~/.local
    is a new folder of this test's."""
    need_xvfb()
    home = os.path.join(ctx.work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home)
    run_ok("cmake --install build --prefix ~/.local", ctx.source, [], shell=True, env=env)
    manifest = os.path.join(ctx.source, "build", "install_manifest.txt")
    with open(manifest) as f:
        listed = f.read().split()
    prefix = os.path.join(home, ".local")
    outside = [p for p in listed if not p.startswith(prefix + os.sep)]
    check(listed and not outside, f"the manifest names files outside {prefix}: {outside[:5]}")
    elsewhere = os.path.join(ctx.work, "elsewhere")
    os.makedirs(elsewhere)
    game = play_and_close(os.path.join(prefix, "games", "fps-demo"), elsewhere, ctx.work,
                          "prefix")
    check(check_start_output(game, os.path.join(prefix, "share", "games", "fps-demo")),
          "the installed game's start-up text says it failed")
    run_ok("xargs rm < build/install_manifest.txt", ctx.source, [], shell=True, env=env)
    left = [os.path.join(d, f) for d, _, files in os.walk(prefix) for f in files]
    check(not left, "files left after the manifest removal:\n" + "\n".join(left))
    print(f"installed {len(listed)} files under ~/.local, played, removed every one")


def demo_tour(ctx):
    need_xvfb()
    run_ok([os.path.join(ctx.source, "scripts", "demo_tour.sh")], ctx.source,
           [r"^Tour pictures: .*build/tour"], timeout=GAME_TIMEOUT)
    run_ok([os.path.join(ctx.source, "tests", "e2e", "check_tour.py"), "build/tour/"],
           ctx.source, [], timeout=GAME_TIMEOUT)


def game_window(ctx):
    need_xvfb()
    script = os.path.join(ctx.source, "tests", "e2e", "check_game_window.py")
    run_ok([script, "--work", os.path.join(ctx.work, "window")], ctx.source,
           [r"scripts/run_game.sh opened the game's window"], timeout=GAME_TIMEOUT)


def install_deps(ctx):
    """Everything is installed already here: apt must not be touched."""
    stubs = os.path.join(ctx.work, "stubs")
    log = pages_scan.make_stubs(stubs, APT_TOOLS)
    env = dict(os.environ, PATH=stubs + os.pathsep + os.environ["PATH"])
    status, out, err = run([os.path.join(ctx.source, "scripts", "install_deps.sh")], ctx.source,
                           env=env)
    out += err
    calls = open(log).read().strip() if os.path.exists(log) else ""
    if status != 0 and re.search(r"^Installing: ", out, re.M):
        raise Skip(f"packages are missing on this machine: {out.strip()[-300:]}")
    check(status == 0 and not calls, f"status {status}, calls {calls!r}:\n{out[-2000:]}")
    print("install_deps.sh found every package present and left apt alone")


def asan_game(ctx):
    """The page's two lines, as a user types them, under a private Xvfb."""
    need_xvfb()
    need(os.path.isfile(os.path.join(ctx.source, "build-asan", "run", "fps_demo")),
         "no asan build here (build-asan/run/fps_demo); the asan build's tests run this")
    script = os.path.join(ctx.work, "asan_game.sh")
    with open(script, "w") as f:
        f.write("#!/bin/bash\ncd " + ctx.source + "\n" + "\n".join(ASAN_LINES) + "\n")
    os.chmod(script, 0o755)
    game = play_and_close(script, ctx.work, ctx.work, "asan")
    check(check_start_output(game, os.path.join(ctx.source, "build-asan", "run")),
          "the asan game's start-up text says it failed")
    err = game.stderr()
    check("Sanitizer" not in err, f"a sanitizer report:\n{err[-3000:]}")
    print("the asan game, started as the page shows, closed with 0 and no report")


def in_ci(*ci_lines):
    """An entry .ci/run runs in full: the check is that it still does."""
    def check_ci(ctx):
        with open(os.path.join(ctx.source, ".ci", "run")) as f:
            ci = {normal(line) for line in f}
        missing = [line for line in ci_lines if line not in ci]
        check(not missing, f".ci/run no longer runs: {missing}")
        raise Skip("run for real by .ci/run: " + "; ".join(ci_lines))
    return check_ci


ASAN_LINES = ("cd build-asan/run",
              'LD_PRELOAD="$(gcc -print-file-name=libasan.so) '
              '/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so" ./fps_demo')

# name, the page lines it runs, the programs it runs (beyond each line's
# first word), CTest label, the build folder it belongs to, the run.
COMMANDS = [
    Entry("gen_assets", ["build/tools/gen_assets assets"], [], "tools", "build", gen_assets),
    Entry("asset_load_bench", ["build/bench/asset_load_bench",
                               "build/bench/asset_load_bench png16"], [], "tools", "build",
          asset_load_bench),
    Entry("collision_bench", ["build/bench/collision_bench",
                              "build/bench/collision_bench --benchmark_filter=collision "
                              "--benchmark_repetitions=5"], [], "tools", "build", collision_bench),
    Entry("pacing_bench", ["build/bench/pacing_bench", "build/bench/pacing_bench 10"], [],
          "tools", "build", pacing_bench),
    Entry("ctest_list", ["ctest --preset default -N"], [], "tools", "build", ctest_list),
    Entry("install_deps", [], ["scripts/install_deps.sh"], "tools", "build", install_deps),
    Entry("collision_seeds", [], ["fuzz/make_collision_seeds.py"], "tools", "build",
          make_collision_seeds),
    Entry("frame_bench", ["bench/run_frame_bench.sh --help", "bench/run_frame_bench.sh",
                          "bench/run_frame_bench.sh --cpu-time"], ["build/bench/frame_bench"],
          "commands", "build", frame_bench),
    Entry("run_tests", ["scripts/run_tests.sh", "scripts/run_tests.sh -L unit",
                        "scripts/run_tests.sh -R e2e_burst_shot", "scripts/run_tests.sh -L e2e"],
          # Tests themselves: run_tests.sh runs them through ctest.
          ["tests/tools/command_line_test.py", "tests/tools/documented_commands_test.py",
           "tests/tools/run_commands_test.py", "tests/tools/version_test.py",
           "tests/e2e/run_scenario.py"], "commands", "build",
          run_tests),
    Entry("stats_game", ["cmake --build --preset default --parallel 2",
                         "cd build/run && ./fps_demo_stats"], ["build/run/fps_demo_stats"],
          "commands", "build", stats_game),
    Entry("load_bench", ["bench/load_bench.py --game build/run/fps_demo_stats",
                         "bench/load_bench.py --game build/run/fps_demo_stats --loads "
                         "5000,20000 --seconds 10",
                         "bench/load_bench.py --game build/run/fps_demo_stats --aim wall"], [],
          "commands", "build", load_bench_runs),
    Entry("hold_trace", ["bench/hold_trace.py --game build/run/fps_demo_stats --load 20000 "
                         "--seconds 2.5"], [], "commands", "build", hold_trace),
    Entry("fuzz", ["scripts/fuzz.sh 60", "scripts/fuzz.sh 3600 -fork=4"], [], "commands",
          "build", fuzz),
    Entry("build_deb", ["scripts/build_deb.sh"], [], "commands", "build", build_deb),
    Entry("source_tarball", ["scripts/make_source_tarball.sh"], [], "tools", "build",
          source_tarball),
    Entry("package", ["sudo apt install ./build-deb/fps-demo_*.deb", "/usr/games/fps-demo",
                     ], [], "commands", "build", package_round),
    Entry("prefix_install", ["cmake --install build --prefix ~/.local",
                             "~/.local/games/fps-demo", "xargs rm < build/install_manifest.txt"],
          [], "commands", "build", prefix_install),
    Entry("demo_tour", ["scripts/demo_tour.sh", "tests/e2e/check_tour.py build/tour/"],
          ["build/run/fps_demo"], "commands", "build", demo_tour),
    Entry("run_game", [], ["scripts/run_game.sh", "tests/e2e/check_game_window.py"], "commands",
          "build", game_window),
    Entry("asan_game", list(ASAN_LINES), [], "commands", "build-asan", asan_game),
    Entry("check_source_tarball", [], ["tests/tools/check_source_tarball.sh"], "tools", "build",
          in_ci("tests/tools/check_source_tarball.sh")),
    Entry("check_install", [], ["tests/e2e/check_install.py"], "tools", "build",
          in_ci("tests/e2e/check_install.py --work build/check_install")),
    Entry("soak", ["ctest --preset default -L soak"], ["tests/e2e/soak.py"], "tools", "build",
          in_ci("ctest --preset default --label-regex soak")),
    Entry("sanitizer_builds", [
        "cmake --preset asan && cmake --build --preset asan --parallel 2",
        "cmake --preset tsan && cmake --build --preset tsan --parallel 2",
        "ctest --preset asan --parallel 2 --label-exclude soak",
        "ctest --preset tsan --parallel 2 --label-regex tsan"], [], "tools", "build",
        in_ci("cmake --preset asan", "cmake --build --preset asan --parallel 2",
              "ctest --preset asan --parallel 2 --label-exclude soak", "cmake --preset tsan",
              "cmake --build --preset tsan --parallel 2",
              "ctest --preset tsan --parallel 2 --label-regex tsan --no-tests=ignore")),
]

LIST_ITEM = re.compile(r"^\s*(?:[-*+]|\d+\.)\s")
# Lines of a code block that show output, not a command.
SHOWN_OUTPUT = re.compile(r"^stats fps=")


# -- coverage ------------------------------------------------------------------

def code_block_lines(text):
    """The lines of the page's indented code blocks, as Markdown reads them:
    a block opens after a blank line, outside a list, whose indented lines
    continue its items instead."""
    fenced = in_code = in_list = False
    after_blank = True
    for line in text.splitlines():
        fenced = fenced != line.startswith("```")
        if not line.strip():
            after_blank = True
            continue
        m = CODE_LINE.match(line)
        if m and not fenced and (in_code or (after_blank and not in_list)):
            in_code = True
            yield m.group(1)
        elif not m:
            in_code = False
            in_list = bool(LIST_ITEM.match(line)) or (in_list and not after_blank)
        after_blank = False


def shown_commands(source):
    """(page, normalised line) of every line of an indented code block, and
    (page, path) of every program or script a page names."""
    lines, programs = [], []
    for page in pages_scan.pages(source):
        name = os.path.relpath(page, source)
        with open(page) as f:
            text = f.read()
        for line in code_block_lines(text):
            if not SHOWN_OUTPUT.match(line):
                lines.append((name, normal(line)))
        for path, sourced in pages_scan.named_paths(text).items():
            if pages_scan.kind_of(path, sourced) in ("script", "program", "game"):
                programs.append((name, path))
    return lines, programs


def coverage(source):
    lines, programs = shown_commands(source)
    covered_lines = {line for e in COMMANDS for line in e.lines}
    covered_programs = {p for e in COMMANDS for p in e.programs}
    covered_programs |= {line.split()[0] for line in covered_lines}
    covered_programs |= {w for line in covered_lines for w in line.split() if "/" in w}
    failures = [f"{page}: the command `{line}` has no entry in run_commands_test.py"
                for page, line in lines if line not in covered_lines]
    failures += [f"{page}: {path} is run by no entry of run_commands_test.py"
                 for page, path in programs if path not in covered_programs]
    shown = {line for _, line in lines}
    failures += [f"entry {e.name}: `{line}` is on no page any more"
                 for e in COMMANDS for line in e.lines if line not in shown]
    check(len(lines) > 20 and programs, f"the scan found only {len(lines)} lines: it is broken")
    for failure in failures:
        print(f"FAIL {failure}")
    print(f"{len(lines)} command lines and {len(programs)} named programs on the pages; "
          f"{len(failures)} without a run")
    return 1 if failures else 0


class Context:
    def __init__(self, source, build, work):
        self.source = source
        self.build = build
        self.work = work

    def built(self, path):
        return os.path.join(self.build, path)


def run_entry(source, build, name):
    entry = next((e for e in COMMANDS if e.name == name), None)
    check(entry is not None, f"no entry {name}")
    work = tempfile.mkdtemp(prefix=f"run_commands_{name}.")
    try:
        entry.run(Context(source, build, work))
    except Skip as skip:
        print(f"SKIP {name}: {skip}")
        return SKIP_STATUS
    except ScenarioFailed as failure:
        print(f"FAIL {name}: {failure}\n(scratch files kept in {work})")
        return 1
    shutil.rmtree(work)
    print(f"PASS {name}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--build", required=True, help="the build folder the pages call build/")
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--list", action="store_true", help="name, label and build folder of each")
    what.add_argument("--coverage", action="store_true", help="every shown command has an entry")
    what.add_argument("--run", metavar="NAME", help="run one entry")
    args = parser.parse_args()
    source, build = os.path.abspath(args.source), os.path.abspath(args.build)
    if args.list:
        for e in COMMANDS:
            print(f"{e.name} {e.label} {e.tree}")
        return 0
    if args.coverage:
        try:
            return coverage(source)
        except ScenarioFailed as failure:
            print(f"FAIL {failure}")
            return 1
    return run_entry(source, build, args.run)


if __name__ == "__main__":
    sys.exit(main())
