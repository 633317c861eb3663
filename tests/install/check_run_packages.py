#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Holds that the run group of packages.txt is what a program that uses the built library needs.

usage: check_run_packages.py PACKAGES_TXT READELF LIBRARY... -- FILE...

Every library that a LIBRARY names as needed, other than those of the build, and every FILE that the library opens by
its path (the libraries that it loads at their first call, the fonts that it takes from fixed places) belongs to a
package of the run group or to one that those depend on.
"""

import os
import re
import subprocess
import sys


def run_group(path):
    packages, group = [], None
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line.startswith("["):
            group = line
        elif line and group == "[run]":
            packages.append(line)
    return packages


def query(*arguments):
    result = subprocess.run(arguments, capture_output=True, text=True, check=False)
    return result.stdout if result.returncode == 0 else None


# The packages that these packages bring: each alternative of a dependency counts.
def with_dependencies(packages):
    listing = query("dpkg-query", "-W", "-f", "${Package}\t${Depends},${Pre-Depends}\n") or ""
    depends = dict(line.split("\t", 1) for line in listing.splitlines() if "\t" in line)
    found, pending = set(), list(packages)
    while pending:
        package = pending.pop()
        if package in found:
            continue
        found.add(package)
        for alternative in re.split(r"[,|]", depends.get(package, "")):
            name = alternative.strip().split(" ", 1)[0].split(":", 1)[0]
            if name:
                pending.append(name)
    return found


# The package that installed each file; a merged /usr gives a file a second path.
def owners(paths):
    candidates = {path: [] for path in paths}
    for path in paths:
        real = os.path.realpath(path)
        candidates[path] = [real, real.removeprefix("/usr"), "/usr" + real]
    searched = sorted({c for each in candidates.values() for c in each})
    result = subprocess.run(["dpkg-query", "-S", *searched], capture_output=True, text=True, check=False)
    owned = {}
    for line in result.stdout.splitlines():
        package, _, path = line.partition(": ")
        owned[path] = package.split(",", 1)[0].split(":", 1)[0].strip()
    return {path: next((owned[c] for c in each if c in owned), None) for path, each in candidates.items()}


def needed_files(readelf, library):
    dynamic = query(readelf, "--dynamic", library) or ""
    names = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    cache = query("ldconfig", "-p") or ""
    files = []
    for name in names:
        if name.startswith("libquarnel"):
            continue
        found = re.search(r"^\s*" + re.escape(name) + r" \(libc6,x86-64\) => (\S+)$", cache, re.MULTILINE)
        files.append(found.group(1) if found else name)
    return files


def main():
    if "--" not in sys.argv or len(sys.argv) < 4:
        sys.exit(__doc__)
    split = sys.argv.index("--")
    packages_txt, readelf, *libraries = sys.argv[1:split]
    files = [f for library in libraries for f in needed_files(readelf, library)] + sys.argv[split + 1 :]
    allowed = with_dependencies(run_group(packages_txt))
    missing = []
    for path, package in owners(files).items():
        if package not in allowed:
            missing.append(f"{path} (of {package or 'no package'})")
    if missing:
        sys.exit("The run group of packages.txt lacks what these need:\n  " + "\n  ".join(missing))


if __name__ == "__main__":
    main()
