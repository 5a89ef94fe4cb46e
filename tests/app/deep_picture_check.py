"""Tells what Pillow makes of a PNG, and which chunks come before its image data.

Usage: deep_picture_check.py PICTURE.png. Prints two lines: the format, width, height, mode
and density in dots per inch (0 for none) as Pillow decodes them, then the types of the
chunks before the first IDAT, read with a plain walk over the file.
"""
import struct
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit("Pillow (Debian's python3-pil) is needed for this check, for " + sys.executable)


def main():
    path = sys.argv[1]
    with Image.open(path) as image:
        image.load()
        dpi = image.info.get("dpi")
        print(image.format, image.size[0], image.size[1], image.mode,
              round(dpi[0]) if dpi else 0)
    with open(path, "rb") as f:
        data = f.read()
    types = []
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        if kind == b"IDAT":
            break
        types.append(kind.decode("latin-1"))
        at += 12 + length
    print(" ".join(types))


if __name__ == "__main__":
    main()
