#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""python3 check_lazy_lists.py NM LIST_DIR NAME=LIBRARY... -- BINARY_OR_FOLDER...

Where the libraries that are otherwise loaded at their first call are linked as usual, every function of theirs that a
binary of the build imports has to be in that library's list, or the build that loads them at first call fails to link.
"""

import subprocess
import sys
from pathlib import Path


def symbols(nm, path, *options):
    output = subprocess.run([nm, "-D", "--format=just-symbols", *options, path], check=True, capture_output=True,
                            text=True).stdout
    return {line.split("@", 1)[0] for line in output.split()}


def listed(path):
    names = set()
    for line in Path(path).read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            names.add(line)
    return names


def main():
    separator = sys.argv.index("--")
    nm, list_dir, *libraries = sys.argv[1:separator]
    binaries = []
    for given in map(Path, sys.argv[separator + 1:]):
        binaries += sorted(path for path in given.iterdir() if path.is_file()) if given.is_dir() else [given]
    missing = []
    for entry in libraries:
        name, library = entry.split("=", 1)
        defined = symbols(nm, library, "--defined-only")
        wanted = listed(Path(list_dir) / f"{name}.txt")
        for binary in binaries:
            for symbol in sorted((symbols(nm, binary, "--undefined-only") & defined) - wanted):
                missing.append(f"{Path(binary).name} calls {symbol}, which {Path(list_dir).name}/{name}.txt lacks")
    print("\n".join(missing) if missing else f"every function called is listed ({len(binaries)} binaries)")
    sys.exit(1 if missing else 0)


if __name__ == "__main__":
    main()
