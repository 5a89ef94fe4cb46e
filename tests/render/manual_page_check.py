#!/usr/bin/env python3
"""A manual page as man(1) sets it, with groff's warnings on (man --warnings -l): it must set
without a single warning, under the sections every page has, and name what its program takes.
With the program given, every option its --help lists must be in the page.

usage: manual_page_check.py PAGE NAME [PROGRAM]
"""
import os
import re
import subprocess
import sys
import unittest

PAGE, NAME = sys.argv[1], sys.argv[2]
PROGRAM = sys.argv[3] if len(sys.argv) > 3 else None


def set_page(*options):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    env.pop("MANPAGER", None)
    env.pop("PAGER", None)
    return subprocess.run(["man", *options, "-l", PAGE], capture_output=True, text=True, env=env)


class ManualPage(unittest.TestCase):
    def test_the_page_sets_without_a_warning(self):
        run = set_page("--warnings=all")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        # groff itself, at its strictest, on the page's source as man found it.
        source = subprocess.run(["man", "--warnings=all", "-l", "--troff-device=utf8", PAGE],
                                capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual(source.stderr, b"")

    def test_the_page_has_the_sections_of_a_manual_page(self):
        text = set_page().stdout
        self.assertTrue(text.startswith(NAME.upper() + "(1)"), text[:80])
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "SEE ALSO"):
            self.assertRegex(text, r"(?m)^" + section + "$")
        self.assertRegex(text, r"(?m)^       " + re.escape(NAME) + r"\s+-\s+\w")

    @unittest.skipUnless(PROGRAM, "a page of no program's options")
    def test_every_option_of_the_help_is_in_the_page(self):
        help_text = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True,
                                   check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        listed = set()
        for line in help_text.stdout.splitlines():
            match = re.match(r"  (-\S+)", line)
            if match:
                listed.update(n for n in match.group(1).split(",") if n)
        self.assertGreater(len(listed), 1)
        text = set_page().stdout
        # Each option begins an entry of its own, its names as the help gives them.
        entries = set()
        for line in text.splitlines():
            match = re.match(r"       (-[^ ,]+(?:, -[^ ,]+)*)", line)
            if match:
                entries.update(match.group(1).split(", "))
        self.assertEqual(listed - entries, set())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
