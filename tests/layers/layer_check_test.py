#!/usr/bin/env python3
"""The layer check refuses what it must, on small trees made for each case."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layer_check.py")
LEVELS = ["low", "mid,side", "high"]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def base_tree():
    files = {}
    for folder in ["low", "mid", "side", "high"]:
        files[f"{folder}/CMakeLists.txt"] = f"add_library(x_{folder} STATIC {folder}.cpp)\n"
        files[f"{folder}/{folder}.h"] = "#pragma once\n"
        files[f"{folder}/{folder}.cpp"] = f'#include "{folder}/{folder}.h"\n'
    return files


class LayerCheckTest(unittest.TestCase):
    def run_check(self, changes, levels=LEVELS):
        files = base_tree()
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {k: v for k, v in files.items() if v is not None})
            done = subprocess.run([sys.executable, CHECK, root, *levels],
                                  capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_cases(self):
        cases = [
            # (what, changes, levels, passes, words in the report)
            ("downward includes", {"high/high.cpp": '#include "mid/mid.h"\n#include "low/low.h"\n',
                                   "mid/mid.cpp": '#include "low/low.h"\n'}, LEVELS, True, ""),
            ("a lower library includes a higher one",
             {"low/low.cpp": '#include "low/low.h"\n#include "high/high.h"\n'}, LEVELS, False,
             "low/low.cpp:2 includes high/high.h: high is above low"),
            ("an include from a folder inside a library",
             {"mid/inner/part.h": '  #  include "high/high.h"\n'}, LEVELS, False,
             "high is above mid"),
            ("a library includes one beside it", {"side/side.h": '#include "mid/mid.h"\n'},
             LEVELS, False, "mid is beside side, not below it"),
            ("a library with no level", {"new/CMakeLists.txt": "add_library(x_new STATIC a.cpp)\n"},
             LEVELS, False, "new makes a library but has no level"),
            ("a level for no folder", {}, LEVELS + ["gone"], False, "gone has a level but is no folder"),
            ("system and unknown includes", {"low/low.cpp": '#include <high/high.h>\n#include "zz/q.h"\n'},
             LEVELS, True, ""),
        ]
        for what, changes, levels, passes, words in cases:
            with self.subTest(what):
                code, out = self.run_check(changes, levels)
                self.assertEqual(code == 0, passes, out)
                self.assertIn(words, out)


if __name__ == "__main__":
    unittest.main()
