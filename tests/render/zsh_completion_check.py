#!/usr/bin/env python3
"""The renderer's zsh completion as zsh runs it: an interactive zsh on a pseudo-terminal
(zsh/zpty) finds _mosaikon-render on its fpath through compinit, and a Tab after each command
line lists what the completion offers, in a folder of files of every kind.

usage: zsh_completion_check.py COMPLETION_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

FOLDER = os.path.abspath(sys.argv[1])

# $1 the words after the program's name, $2 the file the offers go to, $3 a folder for the
# marks the inner shell leaves when it has done a thing. Every wait is for a mark, generously.
DRIVER = r'''
zmodload zsh/zpty
wait_for() { local k; for k in {1..1200}; do [[ -e $1 ]] && return 0; sleep 0.05; done; return 1 }
zpty z 'zsh -f -i'
zpty -w z "PS1=''; unsetopt auto_list list_beep; fpath=(${(q)FOLDER} \$fpath)"
zpty -w z "autoload -U compinit; compinit -u -D"
zpty -w z "compadd() { local -a m; builtin compadd -O m \"\$@\"; print -rl -- \"\${(@)m}\" >> ${(q)2}; builtin compadd \"\$@\" }"
zpty -w z ": > ${(q)3}/ready"
wait_for $3/ready || exit 3
zpty -w -n z "mosaikon-render $1"$'\t'
zpty -w z $'\C-u'": > ${(q)3}/done"
wait_for $3/done || exit 4
zpty -d z
'''

FILES = ("a.ggr", "b.map", "c.txt", "d.npy", "e.png", "f.BMP", "g.qlt", "h.pcx", "i.gif",
         "j.json")
MAPS = {"viridis", "magma", "inferno", "plasma", "cividis", "twilight", "fire", "bmy", "bmw",
        "bgyw", "kbc", "kgy", "gray", "quilt"}


class ZshCompletion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="mosaikon-zsh-")
        for name in FILES:
            open(os.path.join(cls.folder, name), "w").close()
        os.mkdir(os.path.join(cls.folder, "sub"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def offers(self, line):
        with tempfile.TemporaryDirectory() as marks:
            out = os.path.join(marks, "offers")
            open(out, "w").close()
            env = dict(os.environ, FOLDER=FOLDER, HOME=marks, ZDOTDIR=marks)
            run = subprocess.run(["zsh", "-f", "-c", DRIVER, "zsh", line, out, marks],
                                 cwd=self.folder, env=env, capture_output=True, text=True,
                                 timeout=120)
            self.assertEqual(run.returncode, 0, (line, run.stdout, run.stderr))
            with open(out, encoding="utf-8") as f:
                return set(f.read().split())

    def test_each_value_is_offered_its_words_and_files(self):
        cases = [
            ("--ton", {"--tone"}),
            ("--tone ", {"log", "linear", "program"}),
            ("--tone=li", {"linear"}),
            ("--colours ", MAPS | {"a.ggr", "b.map", "sub"}),
            ("--background tr", {"transparent"}),
            ("--offset ", {"0", "1"}),
            ("-o ", {"e.png", "f.BMP", "h.pcx", "i.gif", "sub"}),
            ("--session ", {"g.qlt", "e.png", "sub"}),
            ("--counts ", {"d.npy", "sub"}),
            ("--sheet-index ", {"j.json", "sub"}),
            ("--deep --merge d.npy ", {"d.npy", "sub"}),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.offers(line) & (expected | set(FILES) | MAPS | {"sub"}),
                                 expected)

    def test_the_options_are_offered(self):
        offered = self.offers("--")
        for option in ("--help", "--version", "--deep", "--cells", "--colours", "--merge",
                       "--sheet", "--spread", "--trajectories-range"):
            self.assertIn(option, offered)
        self.assertNotIn("-o", self.offers("--"))


if __name__ == "__main__":
    if not shutil.which("zsh"):
        sys.exit("zsh is missing: install Debian's zsh (scripts/setup.sh does)")
    unittest.main(argv=sys.argv[:1], verbosity=2)
