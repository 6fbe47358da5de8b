"""fault_scenarios.py - the faults a desktop throws at a running game.

The display going away under it (its connection killed as xkill kills it,
the X server ended as at a logout, its window destroyed by another client),
a start with standard streams closed as some launchers start it, and the
stop signals.  Each is judged by the game's whole console output and its
exit status: a lost display ends with one red line and status 1, a closed
stream is played through and closed with 0, a stop signal closes the game
and ends it by that signal.  Nothing here may crash or leave a sanitizer
report.
"""

import signal

from harness import (RED, RESET, check, check_no_sanitizer_report, check_output,
                     check_workers_run, expected_output, log)
from scenarios import scenario

# What app/display_faults.h prints.
CONNECTION_LOST = "Display lost: the connection to the X server broke, terminating\n"
WINDOW_LOST = "Display lost: the game's window was destroyed, terminating\n"
LOST_DISPLAY_STATUS = 1


def threads_reported(game):
    """The thread count the game printed first."""
    first = game.stdout().split("\n", 1)[0]
    check(first.startswith("Supported threads:  "), f"output begins with {first!r}")
    return first.split()[-1]


def start_text(game):
    text, started = expected_output(game.workdir, threads_reported(game))
    check(started, "the model expected a failed start")
    return text


def in_play(session):
    """The game fully under way: workers running, the player landed, a
    burst and a plain shot in flight and a key held, so that every worker
    has work when the fault strikes."""
    session.open()
    check_workers_run(session)
    session.wait_landed()
    session.click(3)
    session.click(1)
    session.key_down("w")
    session.wait_frames(2)


def lost_display(ctx, name, fault, text):
    with ctx.session(name) as s:
        in_play(s)
        fault(s)
        code = s.game.wait_exit(60.0)
        check(code == LOST_DISPLAY_STATUS,
              f"exit status {code} after the display was lost, expected {LOST_DISPLAY_STATUS}")
        check_output(s.game.stdout(), start_text(s.game) + f"{RED}{text}{RESET}\n")
        check_no_sanitizer_report(s.game)


def kill_connection(session):
    """What xkill does: the server closes the client's connection."""
    session.window.kill_client()
    session.xd.flush()
    log("the game's connection killed")


def end_server(session):
    session.server.stop()
    log("the X server ended")


def destroy_window(session):
    session.window.destroy()
    session.xd.flush()
    log("the game's window destroyed")


@scenario
def display_connection_killed(ctx):
    """The game's connection to the display killed while it plays (xkill):
    one red line, status 1, no crash."""
    lost_display(ctx, "display_connection_killed", kill_connection, CONNECTION_LOST)


@scenario
def display_server_ended(ctx):
    """The X server ended under the playing game (a logout): one red line,
    status 1, no crash."""
    lost_display(ctx, "display_server_ended", end_server, CONNECTION_LOST)


@scenario
def display_window_destroyed(ctx):
    """The game's window destroyed by another client while it plays: one
    red line, status 1, no crash."""
    lost_display(ctx, "display_window_destroyed", destroy_window, WINDOW_LOST)


@scenario
def closed_streams(ctx):
    """Started with standard output closed, then with all three standard
    streams closed: each closed one is /dev/null while the game runs (never
    the X connection), and the game plays and closes with status 0."""
    for closed in ((1,), (0, 1, 2)):
        name = "closed_streams_" + "_".join(map(str, closed))
        with ctx.session(name, closed=closed) as s:
            s.open()
            check_workers_run(s)
            for descriptor in closed:
                target = s.game.descriptor_target(descriptor)
                check(target == "/dev/null",
                      f"descriptor {descriptor}, closed at start, is open on {target}")
            s.wait_landed()
            s.click(1)
            s.wait_frames(2)
            code = s.close(timeout=60.0)
            check(code == 0, f"exit status {code} with descriptors {closed} closed, expected 0")
            if 2 not in closed:
                check_no_sanitizer_report(s.game)


@scenario
def stop_signals(ctx):
    """SIGINT, SIGTERM and SIGHUP each close the playing game as its close
    button does, and it then ends by that signal: the closing line after
    the whole start-up text, killed by the signal, not by a crash."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        name = signal.Signals(number).name
        with ctx.session("stop_signals_" + name) as s:
            in_play(s)
            s.game.proc.send_signal(number)
            log(f"{name} sent")
            code = s.game.wait_exit(60.0)
            check(code == -number, f"exit status {code} after {name}, expected death by it "
                  f"({-number})")
            check_output(s.game.stdout(), start_text(s.game) + f"Closing on {name}\n",
                         f"console output after {name}")
            check_no_sanitizer_report(s.game)
