"""Decodes every picture a fixture program writes with Pillow and compares it pixel for pixel.

Usage: pillow_check.py FIXTURE [ARGS...]. The fixture is run with a fresh folder as its last
argument; for every file F.expected it leaves there, F must decode to the width, height,
8-bit indices (top row first) and 768 palette bytes that F.expected holds.
"""
import os
import struct
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    sys.exit("Pillow (Debian's python3-pil) is needed for this check, for " + sys.executable)


def check(path, expected_path):
    with open(expected_path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<II", data)
    pixels = data[8:8 + width * height]
    palette = data[8 + width * height:]
    with Image.open(path) as image:
        image.load()
        fmt = os.path.splitext(path)[1][1:].upper()
        problems = []
        if image.format != fmt:
            problems.append("format %s, not %s" % (image.format, fmt))
        if image.mode != "P":
            problems.append("mode %s, not P" % image.mode)
        if image.size != (width, height):
            problems.append("size %s, not %s" % (image.size, (width, height)))
        decoded = image.tobytes()
        if decoded != pixels:
            first = next((k for k in range(min(len(decoded), len(pixels)))
                          if decoded[k] != pixels[k]), min(len(decoded), len(pixels)))
            problems.append("pixels differ first at column %d, row %d" %
                            (first % width, first // width))
        got_palette = bytes(image.getpalette()[:768])
        if got_palette != palette:
            problems.append("palette differs")
    return problems


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(sys.argv[1:] + [folder], check=True)
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".expected"):
                continue
            path = os.path.join(folder, name[:-len(".expected")])
            try:
                problems = check(path, os.path.join(folder, name))
            except (OSError, ValueError, SyntaxError) as error:
                problems = ["Pillow cannot decode it: %s" % error]
            checked += 1
            print("%s: %s" % (os.path.basename(path), "; ".join(problems) or "ok"))
            failures += bool(problems)
    if checked == 0:
        sys.exit("the fixture wrote no pictures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
