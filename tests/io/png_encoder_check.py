"""Decodes the PNG encoder's pictures with Pillow and walks their chunks.

Usage: png_encoder_check.py FIXTURE. The fixture is run with a fresh folder as its argument;
for every NAME.json it leaves there, NAME.png must decode to the mode, size, palette and pixels
(NAME.raw, top row first) that the JSON and the raw file give, carry pHYs exactly when the JSON
gives pixels per metre (Pillow's info['dpi']), and hold the listed private chunks, intact and
before the first IDAT. Every chunk's CRC is checked on the way.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

try:
    from PIL import Image
except ImportError:
    sys.exit("Pillow (Debian's python3-pil) is needed for this check, for " + sys.executable)


def chunks_of(data):
    """The (type, data) pairs of a PNG file, in order; raises ValueError on a broken file."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    at = 8
    found = []
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from(">I", data, at + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in %r" % kind)
        found.append((kind.decode("latin-1"), body))
        at += 12 + length
    return found


def check_chunks(data, want):
    problems = []
    chunks = chunks_of(data)
    kinds = [kind for kind, _ in chunks]
    first_idat = kinds.index("IDAT") if "IDAT" in kinds else len(kinds)
    if kinds[0] != "IHDR" or kinds[-1] != "IEND":
        problems.append("chunks run %s" % kinds)
    if ("PLTE" in kinds) != (want["mode"] == "P"):
        problems.append("PLTE %s" % ("present" if "PLTE" in kinds else "missing"))
    phys = [body for kind, body in chunks if kind == "pHYs"]
    if want["pixels_per_metre"]:
        ppm = want["pixels_per_metre"]
        if phys != [struct.pack(">IIB", ppm, ppm, 1)]:
            problems.append("pHYs %r, not %d per metre" % (phys, ppm))
    elif phys:
        problems.append("pHYs present")
    private = [(kind, body.hex()) for kind, body in chunks[:first_idat] if kind[1].islower()]
    if private != [tuple(c) for c in want["chunks"]]:
        problems.append("private chunks before IDAT %s" % [k for k, _ in private])
    return problems


def check(png, want, pixels):
    problems = []
    with open(png, "rb") as f:
        problems += check_chunks(f.read(), want)
    with Image.open(png) as image:
        image.load()
        if image.format != "PNG" or image.mode != want["mode"]:
            problems.append("format %s mode %s" % (image.format, image.mode))
        if list(image.size) != want["size"]:
            problems.append("size %s" % (image.size,))
        if image.tobytes() != pixels:
            problems.append("pixels differ")
        if want["mode"] == "P":
            palette = [c for entry in want["palette"] for c in entry]
            if image.getpalette()[:len(palette)] != palette:
                problems.append("palette differs")
        dpi = image.info.get("dpi")
        if want["pixels_per_metre"]:
            exact = want["pixels_per_metre"] * 0.0254
            if dpi is None or any(abs(d - exact) > 1e-3 for d in dpi):
                problems.append("dpi %s, not %.4f" % (dpi, exact))
        elif dpi is not None:
            problems.append("dpi %s without pHYs" % (dpi,))
    return problems


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    failures = checked = 0
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".json"):
                continue
            base = os.path.join(folder, name[:-len(".json")])
            with open(base + ".json") as f:
                want = json.load(f)
            with open(base + ".raw", "rb") as f:
                pixels = f.read()
            try:
                problems = check(base + ".png", want, pixels)
            except (OSError, ValueError, SyntaxError, struct.error) as error:
                problems = ["cannot decode it: %s" % error]
            checked += 1
            print("%s.png: %s" % (os.path.basename(base), "; ".join(problems) or "ok"))
            failures += bool(problems)
    if checked == 0:
        sys.exit("the fixture wrote no pictures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
