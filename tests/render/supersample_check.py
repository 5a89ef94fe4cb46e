"""Checks a supersampled deep picture against its fine grid's own picture, with numpy.

Usage: supersample_check.py FINE.png DOWN.png S
FINE is the picture of the fine grid, DOWN the same counts' picture supersampled S times (8-bit
RGB, one period each). Every pixel of DOWN must be the mean, in linear light, of the S x S
pixels of FINE it covers, taken back through the sRGB curve and rounded: within half a step of
that mean, in floating point here.
"""
import sys

try:
    import numpy
    from PIL import Image
except ImportError:
    sys.exit("Pillow and numpy (python3-pil, python3-numpy) are needed, for " + sys.executable)


def light(v):
    return numpy.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def value(l):
    return numpy.where(l <= 0.0031308, 12.92 * l, 1.055 * l ** (1 / 2.4) - 0.055)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    s = int(sys.argv[3])
    with Image.open(sys.argv[1]) as f, Image.open(sys.argv[2]) as d:
        if f.mode != "RGB" or d.mode != "RGB" or f.width != d.width * s or f.height != d.height * s:
            sys.exit("FAIL: %s %s and %s %s" % (f.mode, f.size, d.mode, d.size))
        fine = numpy.asarray(f).astype(float) / 255
        down = numpy.asarray(d).astype(float)
    h, w = down.shape[:2]
    mean = light(fine).reshape(h, s, w, s, 3).mean(axis=(1, 3))
    apart = numpy.abs(value(mean) * 255 - down).max()
    if apart > 0.5 + 1e-6:
        sys.exit("FAIL: a pixel is %.3f from its cells' mean light" % apart)
    # Averaged in the values instead, the same pixels would differ: the check tells them apart.
    naive = numpy.abs(fine.reshape(h, s, w, s, 3).mean(axis=(1, 3)) * 255 - down).max()
    if naive <= 1:
        sys.exit("FAIL: the picture does not tell light from values (%.3f)" % naive)


if __name__ == "__main__":
    main()
