#!/usr/bin/env python3
"""The folders of src/ depend one way: a file includes only its own folder and those before it.

The order, from the bottom (docs/DEVELOPING.md says what each folder holds):
  core, platform, session, streams, hdf5, hours, walk, and the top of src/ (the program).
Usage: include_layers.py <src folder>; lists every include against the order and exits 1 if any.
"""
import pathlib
import re
import sys

ORDER = ["core", "platform", "session", "streams", "hdf5", "hours", "walk", ""]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder(relative):
    parts = pathlib.PurePosixPath(relative).parts
    return parts[0] if len(parts) > 1 else ""


def faults(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        own = folder(path.relative_to(src).as_posix())
        if own not in ORDER:
            yield f"{path}: folder {own!r} has no place in the order"
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            theirs = folder(target)
            if theirs not in ORDER:
                yield f"{path}: includes {target}, of a folder outside the order"
            elif ORDER.index(theirs) > ORDER.index(own):
                yield f"{path}: includes {target}, of a later folder"


def main():
    src = pathlib.Path(sys.argv[1])
    found = list(faults(src))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
