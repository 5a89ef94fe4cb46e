#!/usr/bin/env python3
"""Checks that the project's libraries point one way: no file of a library includes a header of
a library on its own level (beside it) or above it.

    layer_check.py ROOT LEVEL...

Each LEVEL names the folders of one level, separated by commas, the lowest level first. A
library may include its own headers and those of every level below its own. Every folder of
ROOT whose CMakeLists.txt makes a library must have a level, so a new library cannot slip past
the check; a folder named that does not exist is refused too.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def library_folders(root):
    """The top folders of ROOT whose CMakeLists.txt makes a library."""
    found = []
    for name in sorted(os.listdir(root)):
        lists = os.path.join(root, name, "CMakeLists.txt")
        if os.path.isfile(lists):
            with open(lists, encoding="utf-8") as f:
                if re.search(r"^\s*add_library\s*\(", f.read(), re.MULTILINE):
                    found.append(name)
    return found


def check(root, levels):
    """The faults found, one text each; none when the layers hold."""
    rank = {}
    faults = []
    for index, level in enumerate(levels):
        for folder in level:
            if folder in rank:
                faults.append(f"{folder} has two levels")
            rank[folder] = index
            if not os.path.isdir(os.path.join(root, folder)):
                faults.append(f"{folder} has a level but is no folder")
    for folder in library_folders(root):
        if folder not in rank:
            faults.append(f"{folder} makes a library but has no level")
    for folder in sorted(rank):
        top = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for filename in sorted(filenames):
                if not filename.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(dirpath, filename)
                shown = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1).split("/")[0]
                        if target == folder or target not in rank:
                            continue
                        if rank[target] == rank[folder]:
                            faults.append(f"{shown}:{number} includes {match.group(1)}: "
                                          f"{target} is beside {folder}, not below it")
                        elif rank[target] > rank[folder]:
                            faults.append(f"{shown}:{number} includes {match.group(1)}: "
                                          f"{target} is above {folder}")
    return faults


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    levels = [[name for name in level.split(",") if name] for level in argv[2:]]
    faults = check(argv[1], levels)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s): the libraries must point one way", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
