"""work_dir.py - scratch directories a tool makes, marks and alone deletes.

A tool that empties its work directory first (check_install.py, the e2e
driver, the benchmarks) makes it itself and leaves a marker file in it; it
deletes a directory again only when that marker is there.  An empty value,
the current directory or one above it, and an existing directory without
the marker are refused before anything is touched.
"""

import argparse
import os
import shutil

MARKER = ".fps_demo_scratch"


class WorkDirRefused(Exception):
    """A directory this tool will not empty or delete."""


def refusal(path):
    """Why `path` may not be made into (or emptied as) a work directory,
    or None when it may."""
    if not path:
        return "an empty path (it would mean the current directory)"
    full = os.path.realpath(path)
    here = os.path.realpath(os.getcwd())
    if full == here or here.startswith(full.rstrip(os.sep) + os.sep):
        return f"{path} is the current directory or holds it"
    if os.path.lexists(full) and not os.path.isfile(os.path.join(full, MARKER)):
        return (f"{path} exists and was not made as a work directory (no {MARKER} in it): "
                "name a new directory, or remove that one yourself")
    return None


def work_dir_argument(text):
    """argparse type of a --work option: an absolute path that may be made
    anew, refused with argparse's usage error (status 2) otherwise."""
    why = refusal(text)
    if why:
        raise argparse.ArgumentTypeError(why)
    return os.path.abspath(text)


def make_work_dir(path):
    """An empty, marked directory at `path`: a marked one from an earlier
    run is emptied, anything else there is refused."""
    why = refusal(path)
    if why:
        raise WorkDirRefused(why)
    if os.path.lexists(path):
        shutil.rmtree(path)
    os.makedirs(path)
    open(os.path.join(path, MARKER), "w").close()
    return path


def remove_work_dir(path):
    """Deletes `path` only if it is a marked work directory."""
    if os.path.isfile(os.path.join(path, MARKER)):
        shutil.rmtree(path)
