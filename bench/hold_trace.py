#!/usr/bin/python3
"""hold_trace.py - where the holds of the projectiles' lock go, under fire.

    hold_trace.py --game BINARY [--load 20000] [--seconds 2.5]
                  [--aim ahead|wall] [--work DIR]

Runs BINARY (the statistics build, fps_demo_stats, of any tree) under heavy
fire as load_bench.py does (with its --aim), holds about LOAD shots in flight, then records
SECONDS of the whole machine with perf: the kernel's scheduler switches and
wake-ups, and user probes on the lock guard (asked for, taken, released)
and on the functions that hold the lock (the collision pass, the shots'
move, firing, the draw).  It prints two tables:

- per holder of the projectiles' lock: how long a hold lasts, split into
  the time the holder ran, sat runnable but not running (pre-empted or not
  yet picked), and slept; and how long it waited for another holder first;
- per thread: CPU time, and how long and how often it waited runnable.

Needs root (perf probes), linux-perf, and what load_bench.py needs.  Each
probe costs the probed thread a trap of a microsecond or two, so holds
read a little longer than they are untraced.
"""

import argparse
import collections
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))

import load_bench  # noqa: E402
from harness import (  # noqa: E402
    Game, Session, XServer, game_binary, log, prepare_workdir)
from work_dir import make_work_dir, work_dir_argument  # noqa: E402

GROUP = "fps_hold"
# Probe name -> (demangled function, what to fetch).  The guard's
# constructor gets the lock as its second argument, the destructor reads it
# from the guard's first member.
PROBES = {
    "lock_ask": ("lock_wait_guard::lock_wait_guard(std::mutex&, lock_wait_record&)", "lock=%si:u64"),
    "lock_got": ("lock_wait_guard::lock_wait_guard(std::mutex&, lock_wait_record&)", None),
    "lock_drop": ("lock_wait_guard::~lock_wait_guard()", "lock=+0(%di):u64"),
    "site_collide": ("collision_detection_pass()", None),
    "site_move": ("projectile::move()", None),
    "site_fire": ("fire_projectile(bool)", None),
    "site_add": ("projectile::add_shot(glm::vec<3, float, (glm::qualifier)0>, glm::vec<3, float, (glm::qualifier)0>, float, bool)", None),
    "site_draw": ("loaded_object::draw(glm::mat<4, 4, float, (glm::qualifier)0>)", None),
    # Only to name the threads that hold nothing.
    "role_player": ("player_movement_pass()", None),
    "role_animation": ("animation_pass()", None),
}
SITE_NAMES = {"site_collide": "collision pass", "site_move": "shots' move",
              "site_fire": "firing (main)", "site_add": "turret's shot",
              "site_draw": "draw copy"}
LONG_RUNNABLE_NS = 500_000
# A trace shorter than a few frames and statistics lines holds too few holds
# to split; a longer one than a minute, more than perf script reads in time.
MIN_TRACE_SECONDS = 0.5
MAX_TRACE_SECONDS = 60.0

EVENT = re.compile(r"^\s*(?P<comm>.+?)\s+(?P<tid>\d+)\s+\[\d+\]\s+(?P<time>\d+\.\d+):\s+"
                   r"(?P<event>[\w:]+):\s*(?P<rest>.*)$")


def symbol_addresses(binary):
    """Demangled name -> address, from the binary's symbol table."""
    out = subprocess.run(["nm", "-C", "--defined-only", binary], check=True,
                         capture_output=True, text=True).stdout
    addresses = {}
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tTW":
            addresses.setdefault(parts[2], int(parts[0], 16))
    return addresses


def add_probes(binary):
    subprocess.run(["perf", "probe", "-q", "-d", f"{GROUP}:*"], capture_output=True)
    addresses = symbol_addresses(binary)
    for name, (function, fetch) in PROBES.items():
        if function not in addresses:
            raise SystemExit(f"no symbol {function} in {binary}")
        where = f"{GROUP}:{name}=0x{addresses[function]:x}"
        if name == "lock_got":
            where += "%return"
        probe = [where] + ([fetch] if fetch else [])
        subprocess.run(["perf", "probe", "-q", "-x", binary, "-a", " ".join(probe)], check=True)


def remove_probes():
    subprocess.run(["perf", "probe", "-q", "-d", f"{GROUP}:*"], capture_output=True)


def record(seconds, data_path):
    subprocess.run(["perf", "record", "-q", "-a", "-o", data_path,
                    "-e", f"{GROUP}:*", "-e", "sched:sched_switch", "-e", "sched:sched_wakeup",
                    "--", "sleep", str(seconds)], check=True)
    return subprocess.run(["perf", "script", "-i", data_path, "-F", "comm,tid,cpu,time,event,trace"],
                          check=True, capture_output=True, text=True).stdout


def parse(text):
    for line in text.splitlines():
        m = EVENT.match(line)
        if m:
            yield (int(float(m["time"]) * 1e9), int(m["tid"]), m["comm"], m["event"], m["rest"])


def field(rest, name):
    m = re.search(rf"\b{name}=(\S+)", rest)
    return m.group(1) if m else None


class ThreadState:
    """One thread's scheduling state over the trace, and its open hold."""

    def __init__(self):
        self.state = "running"  # before its first switch, assume so
        self.since = None
        self.cpu_ns = 0
        self.runnable = []      # lengths of each runnable stretch
        self.site = None        # last holder function entered
        self.phase = None       # None, "wait" or "hold"
        self.phase_start = 0
        self.split = collections.Counter()

    def change(self, t, new_state):
        if self.since is not None:
            spent = t - self.since
            if self.state == "running":
                self.cpu_ns += spent
            elif self.state == "runnable":
                self.runnable.append(spent)
            if self.phase:
                self.split[self.state] += spent
        self.state = new_state
        self.since = t

    def mark(self, t):
        """A probe fired: the thread is running now."""
        self.change(t, "running")


def analyse(events, threads_of_game):
    threads = collections.defaultdict(ThreadState)
    holds = collections.defaultdict(list)  # (site) -> [(wait, hold, split)]
    pending_wait = {}
    projectiles_lock = None
    lock_counts = collections.Counter()
    first = last = None
    for t, tid, comm, event, rest in events:
        first = t if first is None else first
        last = t
        name = event.split(":", 1)[-1]
        if name == "sched_switch":
            prev = int(field(rest, "prev_pid"))
            nxt = int(rest.rsplit("next_pid=", 1)[1].split()[0])
            prev_state = field(rest, "prev_state") or "R"
            threads[prev].change(t, "runnable" if prev_state.startswith("R") else "asleep")
            threads[nxt].change(t, "running")
            continue
        if name == "sched_wakeup":
            woken = int(field(rest, "pid"))
            if threads[woken].state == "asleep":
                threads[woken].change(t, "runnable")
            continue
        if tid not in threads_of_game:
            continue
        th = threads[tid]
        th.mark(t)
        if name.startswith("role_"):
            continue
        if name == "site_add" and th.site == "site_fire":
            continue  # the player's shot, added by fire_projectile
        if name.startswith("site_"):
            th.site = name
        elif name == "lock_ask":
            pending_wait[tid] = t
            th.phase, th.phase_start = "wait", t
            th.split = collections.Counter()
        elif name.startswith("lock_got") and tid in pending_wait:
            asked = pending_wait.pop(tid)
            th.wait_ns = t - asked
            th.phase, th.phase_start = "hold", t
            th.split = collections.Counter()
        elif name == "lock_drop" and th.phase == "hold":
            lock = int(field(rest, "lock"), 0)
            lock_counts[(th.site, lock)] += 1
            holds[(th.site, lock)].append((th.wait_ns, t - th.phase_start, dict(th.split)))
            th.phase = None
    # The projectiles' lock is the one the collision pass takes.
    for (site, lock), _ in lock_counts.most_common():
        if site == "site_collide":
            projectiles_lock = lock
            break
    seconds = (last - first) / 1e9 if first is not None else 0.0
    by_site = {site: rows for (site, lock), rows in holds.items() if lock == projectiles_lock}
    return threads, by_site, seconds


def ms(ns):
    return f"{ns / 1e6:.3f}"


def print_holds(by_site, seconds):
    print(f"Holds of the projectiles' lock over {seconds:.2f} s (ms; median / p99 / longest)")
    header = ("holder", "holds/s", "hold", "running", "runnable", "asleep", "wait for holder")
    rows = [header]
    for site in ("site_collide", "site_move", "site_add", "site_fire", "site_draw"):
        items = by_site.get(site, [])
        if not items:
            continue

        def spread(values):
            values = sorted(values)
            p99 = values[min(len(values) - 1, int(0.99 * len(values)))]
            return f"{ms(statistics.median(values))} / {ms(p99)} / {ms(values[-1])}"
        rows.append((SITE_NAMES[site], f"{len(items) / seconds:.0f}",
                     spread([h for _, h, _ in items]),
                     spread([s.get("running", 0) for _, _, s in items]),
                     spread([s.get("runnable", 0) for _, _, s in items]),
                     spread([s.get("asleep", 0) for _, _, s in items]),
                     spread([w for w, _, _ in items])))
    print_rows(rows)


def print_threads(threads, names, seconds):
    print(f"\nThreads of the game over {seconds:.2f} s")
    rows = [("thread", "CPU ms", "longest runnable ms", f"runnable > {LONG_RUNNABLE_NS / 1e6} ms")]
    for tid, name in names.items():
        th = threads.get(tid)
        if th is None:
            continue
        longest = max(th.runnable, default=0)
        rows.append((f"{name} ({tid})", f"{th.cpu_ns / 1e6:.0f}", ms(longest),
                     str(sum(1 for r in th.runnable if r > LONG_RUNNABLE_NS))))
    print_rows(rows)


def print_rows(rows):
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)))


ROLES = {"site_collide": "collision", "site_move": "object", "role_player": "player",
         "role_animation": "animation"}


def thread_names(pid):
    """Thread id -> its command name, the main thread called render."""
    names = {}
    task = f"/proc/{pid}/task"
    for tid in sorted(int(t) for t in os.listdir(task)):
        with open(f"{task}/{tid}/comm") as f:
            names[tid] = f.read().strip()
    names[pid] = "render (main)"
    return names


def worker_roles(events):
    """The worker threads, known by the pass each one runs."""
    roles = {}
    for _, tid, _, event, _ in events:
        role = ROLES.get(event.split(":", 1)[-1])
        if role:
            roles.setdefault(tid, role)
    return roles


def shot_load(text):
    """argparse type: shots in flight to hold, within what load_bench.py
    drives."""
    return load_bench.whole_number(text, 1, load_bench.MAX_LOAD)


def trace_seconds(text):
    """argparse type: seconds of trace, from MIN_TRACE_SECONDS to
    MAX_TRACE_SECONDS."""
    try:
        value = float(text)
    except ValueError:
        value = float("nan")
    if not MIN_TRACE_SECONDS <= value <= MAX_TRACE_SECONDS:
        raise argparse.ArgumentTypeError(
            f"not a number of seconds from {MIN_TRACE_SECONDS} to {MAX_TRACE_SECONDS:.0f}: {text}")
    return value


def trace_game(game_path, work, load, seconds, aim):
    """Plays the game under fire and records the trace with the probes in
    place, which are removed whatever happens, even if adding them fails
    half way.  Returns the trace, the game's threads and their names, and
    the game's exit status after its close request."""
    workdir = os.path.join(work, "game")
    prepare_workdir(workdir, os.path.dirname(game_path))
    try:
        add_probes(game_path)
        with XServer(os.path.join(work, "xvfb.log")) as server:
            session = Session(Game(game_path, workdir), server, os.path.join(work, "shots"))
            try:
                session.open()
                session.wait_landed()
                if aim == "wall":
                    load_bench.turn_to_wall(session)
                stats = load_bench.Stats(session.game)
                driver = load_bench.Driver(session, stats, aim)
                driver.start()
                load_bench.hold_load(driver, stats, load)
                pid = session.game.pid
                tids = {int(t) for t in os.listdir(f"/proc/{pid}/task")}
                text = record(seconds, os.path.join(work, "perf.data"))
                names = thread_names(pid)
                driver.stopping = True
                driver.join()
                code = session.close(timeout=60.0)
            finally:
                session.shutdown()
    finally:
        remove_probes()
    return text, tids, names, code


def main():
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--game", required=True, type=game_binary,
                        help="the game's statistics build (build/run/fps_demo_stats) to run")
    parser.add_argument("--load", type=shot_load, default=20000,
                        help=f"shots in flight to hold, 1 to {load_bench.MAX_LOAD} "
                             "(default 20000)")
    parser.add_argument("--seconds", type=trace_seconds, default=2.5,
                        help=f"length of the trace, {MIN_TRACE_SECONDS} to "
                             f"{MAX_TRACE_SECONDS:.0f} (default 2.5)")
    parser.add_argument("--aim", choices=sorted(load_bench.AIM_STYLES), default="ahead",
                        help="where the fire goes, as load_bench.py's --aim: ahead, or wall, "
                             "where most shots come to rest (default ahead)")
    parser.add_argument("--work", type=work_dir_argument,
                        help="scratch directory, a new one or one an earlier run made "
                             "(default: a new temporary one)")
    args = parser.parse_args()
    if os.geteuid() != 0:
        parser.error("perf probes need root")
    game_path = args.game
    work = make_work_dir(args.work) if args.work else tempfile.mkdtemp(prefix="hold_trace.")
    text, tids, names, code = trace_game(game_path, work, args.load, args.seconds, args.aim)
    if code != 0:
        log(f"the game ended with status {code} after the close request, not 0: no figures; "
            f"its output is kept in {work}")
        return 1
    events = list(parse(text))
    roles = worker_roles(events)
    names = {tid: roles.get(tid, name) for tid, name in names.items()}
    threads, by_site, seconds = analyse(events, tids)
    print(f"game: {game_path}, aim: {args.aim}")
    print_holds(by_site, seconds)
    print_threads(threads, names, seconds)
    log(f"trace kept in {work}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
