#!/usr/bin/env python3
"""The renderer's bash completion as a user's shell runs it: bash-completion loads it on demand
from where it looks (BASH_COMPLETION_USER_DIR here, as ~/.local/share or /usr/share after an
install), and each word of a command line is completed in a folder of files of every kind.

usage: completion_check.py COMPLETION_ROOT RENDER_PROGRAM
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT, PROGRAM = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
LOADER = "/usr/share/bash-completion/bash_completion"

# Completes the last of the arguments, as bash would after a Tab, and prints the offers.
DRIVER = r'''
source "$1"
shift
__load_completion mosaikon-render || exit 3
[[ $(complete -p mosaikon-render) == "complete -F _mosaikon_render mosaikon-render" ]] || exit 4
COMP_WORDS=(mosaikon-render "$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
_mosaikon_render mosaikon-render "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''

FILES = ("a.ggr", "b.map", "c.txt", "d.npy", "e.png", "f.BMP", "g.qlt", "h.pcx", "i.gif",
         "j.json", "k.npy.json")
MAPS = {"viridis", "magma", "inferno", "plasma", "cividis", "twilight", "fire", "bmy", "bmw",
        "bgyw", "kbc", "kgy", "gray", "quilt"}


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="mosaikon-completion-")
        for name in FILES:
            open(os.path.join(cls.folder, name), "w").close()
        os.mkdir(os.path.join(cls.folder, "sub"))
        open(os.path.join(cls.folder, "sub", "deep.png"), "w").close()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def offers(self, *words):
        env = dict(os.environ, BASH_COMPLETION_USER_DIR=ROOT)
        run = subprocess.run(["bash", "--norc", "--noprofile", "-c", DRIVER, "bash", LOADER,
                              *words], cwd=self.folder, env=env, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, (words, run.stderr))
        return set(line for line in run.stdout.splitlines() if line)

    def test_every_option_of_the_help_is_offered_and_nothing_else(self):
        help_text = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        listed = set()
        for line in help_text.splitlines():
            match = re.match(r"  (-\S+)", line)
            if match:
                listed.update(match.group(1).split(","))
        self.assertGreaterEqual(len(listed), 40)
        self.assertEqual(self.offers("-"), listed)
        self.assertEqual(self.offers("--deep", "--tr"), {"--trajectories", "--trajectories-range"})

    def test_each_value_is_offered_its_words_and_files(self):
        cases = [
            (("--colours", ""), MAPS | {"a.ggr", "b.map", "sub"}),
            (("--colours", "in"), {"inferno"}),
            (("--tone", ""), {"log", "linear", "program"}),
            (("--background", "tr"), {"transparent"}),
            (("--background", "b"), {"black", "blue"}),
            (("--offset", ""), {"0", "1"}),
            (("-o", ""), {"e.png", "f.BMP", "h.pcx", "i.gif", "sub"}),
            (("-o", "sub/"), {"sub/deep.png"}),
            (("--session", ""), {"g.qlt", "e.png", "sub"}),
            (("--save-session", ""), {"g.qlt", "sub"}),
            (("--counts", ""), {"d.npy", "sub"}),
            (("--sheet-index", ""), {"j.json", "k.npy.json", "sub"}),
            (("--deep", "--merge", ""), {"d.npy", "sub"}),
            # --merge takes files up to the next option.
            (("--deep", "--merge", "d.npy", ""), {"d.npy", "sub"}),
            (("--deep", "--merge", "d.npy", "--info", ""), set()),
            (("--seed", ""), set()),
            (("--cells", "1"), set()),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(self.offers(*words), expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
