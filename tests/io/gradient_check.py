"""Reads GIMP gradients with Pillow and compares their 256 colours with the program's.

Usage: gradient_check.py GRADIENT.ggr EXPECTED.rgb [...]: each EXPECTED holds 768 bytes, red,
green and blue of entries 0 to 255. Exits non-zero, naming the first difference, when Pillow
reads other colours.
"""
import sys

try:
    from PIL.GimpGradientFile import GimpGradientFile
except ImportError:
    sys.exit("Pillow (Debian's python3-pil) is needed for this check, for " + sys.executable)


def main():
    args = sys.argv[1:]
    status = 0
    for gradient, expected in zip(args[0::2], args[1::2]):
        with open(gradient, "rb") as f:
            rgba, mode = GimpGradientFile(f).getpalette(256)
        assert mode == "RGBA", mode
        pillow = bytes(b for k, b in enumerate(rgba) if k % 4 != 3)
        with open(expected, "rb") as f:
            ours = f.read()
        for k in range(256):
            if pillow[3 * k:3 * k + 3] != ours[3 * k:3 * k + 3]:
                print("%s: entry %d: Pillow %s, the program %s" % (
                    gradient, k, tuple(pillow[3 * k:3 * k + 3]), tuple(ours[3 * k:3 * k + 3])))
                status = 1
                break
    return status


if __name__ == "__main__":
    sys.exit(main())
