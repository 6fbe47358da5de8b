#!/usr/bin/env python3
"""version_test.py - the version is written once, in CMakeLists.txt's
project(), and every file that shows it takes it from there: the package's
settings, the changelog, the manual page, the AppStream release and the
launcher's --version.  The changelog, the manual page and the AppStream
release give the same release date.

    version_test.py --source DIR --build DIR

Reads the source tree without git (so it runs in the source tarball too),
skipping .git, the build folders and binary files.
"""

import argparse
import email.utils
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

PROJECT_VERSION = re.compile(r"^project\(fps_demo VERSION ([0-9][0-9.]*)\b", re.M)
LAUNCHER_TIMEOUT = 30  # seconds; --version answers at once
APP_ID = "io.github.fps_demo.fps_demo"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def source_files(source, build):
    """Every text file of the source tree but .git and the build folders."""
    skip = {os.path.realpath(build)}
    for directory, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if d != ".git"
                   and not (directory == source and d.startswith("build"))
                   and os.path.realpath(os.path.join(directory, d)) not in skip]
        for name in files:
            path = os.path.join(directory, name)
            with open(path, "rb") as f:
                data = f.read()
            if b"\0" not in data:
                yield path, data.decode("utf-8", "replace")


def written_elsewhere(source, build, version):
    """Where the version is written but in project(): file and line."""
    pattern = re.compile(r"(?<![\d.])" + re.escape(version) + r"(?!\.?\d)")
    places = []
    for path, text in source_files(source, build):
        for number, line in enumerate(text.splitlines(), 1):
            if pattern.search(line) and not PROJECT_VERSION.match(line):
                places.append(f"{os.path.relpath(path, source)}:{number}: {line.strip()}")
    return places


def shown_versions(build):
    """(what, the version it shows, the date it gives or None)."""
    packaging = os.path.join(build, "packaging")
    changelog = read(os.path.join(packaging, "changelog"))
    heading = re.match(r"fps-demo \(([^)]*)\)", changelog)
    trailer = re.search(r"^ -- .*>  (.*)$", changelog, re.M)
    changelog_date = (email.utils.parsedate_to_datetime(trailer.group(1)).date().isoformat()
                      if trailer else None)
    man = re.search(r'^\.TH FPS-DEMO 6 "([^"]*)" "fps-demo ([^"]*)"',
                    read(os.path.join(packaging, "fps-demo.6")), re.M)
    release = ElementTree.parse(os.path.join(packaging, APP_ID + ".metainfo.xml")).find(
        "releases/release")
    package = re.search(r'^set\(CPACK_PACKAGE_VERSION "([^"]*)"\)',
                        read(os.path.join(build, "CPackConfig.cmake")), re.M)
    launcher = subprocess.run([os.path.join(packaging, "fps-demo"), "--version"],
                              capture_output=True, text=True, timeout=LAUNCHER_TIMEOUT)
    said = re.fullmatch(r"fps-demo (\S+)\n", launcher.stdout) if launcher.returncode == 0 else None
    return [
        ("the changelog", heading and heading.group(1), changelog_date),
        ("the manual page", man and man.group(2), man and man.group(1)),
        ("the AppStream release", release is not None and release.get("version"),
         release is not None and release.get("date")),
        ("the package", package and package.group(1), None),
        ("fps-demo --version", said and said.group(1), None),
    ]


def main():
    parser = argparse.ArgumentParser(
        description="Checks that the version is written only in CMakeLists.txt's project() "
                    "and that every file showing it agrees.")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--build", required=True, help="the configured and built build folder")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    found = PROJECT_VERSION.findall(read(os.path.join(source, "CMakeLists.txt")))
    if len(found) != 1:
        print(f"FAILED: CMakeLists.txt has {len(found)} project() VERSION lines, expected 1")
        return 1
    version = found[0]
    failures = [f"written again at {place}"
                for place in written_elsewhere(source, args.build, version)]
    shown = shown_versions(args.build)
    failures += [f"{what} shows version {shows!r}, the project is {version}"
                 for what, shows, _ in shown if shows != version]
    dated = [(what, date) for what, _, date in shown if date is not None]
    dates = {date for _, date in dated}
    if len(dates) != 1 or not all(dates):
        failures.append("the release dates differ: "
                        + ", ".join(f"{what} {date!r}" for what, date in dated))
    for failure in failures:
        print(f"FAILED: {failure}")
    if failures:
        return 1
    print(f"version {version} on {dates.pop()}: shown by {len(shown)} files, written once")
    return 0


if __name__ == "__main__":
    sys.exit(main())
