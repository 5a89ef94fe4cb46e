#!/usr/bin/env python3
"""Puts the renderer's options, exit statuses and examples, as its option model gives them,
into docs/render.md between the two marker lines; with --check, changes nothing and fails when
the page holds another text (the test render_reference_matches_the_options does).

usage: tools/render_reference.py [--check] build/render/mosaikon-render-pages docs/render.md
"""
import os
import subprocess
import sys
import tempfile

BEGIN = "<!-- The options below are written by tools/render_reference.py from the option model. -->"
END = "<!-- The end of the options written from the option model. -->"


def main(argv):
    check = argv[1:2] == ["--check"]
    pages, page = argv[2:] if check else argv[1:]
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "options.md")
        subprocess.run([pages, "markdown", out], check=True)
        with open(out, encoding="utf-8") as f:
            options = f.read()
    with open(page, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        sys.exit(f"{page} lacks the marker lines:\n{BEGIN}\n{END}")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    wanted = head + BEGIN + "\n" + options + "\n" + END + tail
    if check:
        if wanted != text:
            sys.exit(f"{page} does not hold the options the renderer reads: run\n"
                     f"  tools/render_reference.py {pages} {page}")
        return
    with open(page, "w", encoding="utf-8") as f:
        f.write(wanted)


if __name__ == "__main__":
    main(sys.argv)
