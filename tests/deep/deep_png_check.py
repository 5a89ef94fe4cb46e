"""Decodes a deep picture with Pillow and checks it, independently of the program's code.

  deep_png_check.py picture PICTURE.png EXPECTED
      EXPECTED holds: width, height (32-bit little-endian), the mode ('RGB' or 'P' padded to
      4 bytes), the density in dots per inch (32-bit, 0 for none), the rows top row first, and
      for 'P' the 768 palette bytes. The file must decode to exactly that.
  deep_png_check.py counts PICTURE.png COUNTS.npy PERIOD DPI
      The picture must be the mirrored tile of the counts repeated PERIOD times each way: one
      colour for every empty cell, and a pixel of every cell where the tile puts it.
"""
import struct
import sys

try:
    import numpy
    from PIL import Image
except ImportError:
    sys.exit("Pillow and numpy (python3-pil, python3-numpy) are needed, for " + sys.executable)


def fail(message):
    sys.exit("FAIL: " + message)


def check_dpi(image, dpi):
    # pHYs holds whole pixels per metre: a density comes back within 0.0127 DPI.
    got = image.info.get("dpi")
    if dpi == 0:
        if got is not None:
            fail("density %s where none was stored" % (got,))
    elif got is None or abs(got[0] - dpi) > 0.02 or abs(got[1] - dpi) > 0.02:
        fail("density %s, not %d" % (got, dpi))


def picture(path, expected_path):
    with open(expected_path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<II", data)
    mode = data[8:12].rstrip(b" ").decode()
    (dpi,) = struct.unpack_from("<I", data, 12)
    channels = 3 if mode == "RGB" else 1
    pixels = data[16:16 + width * height * channels]
    with Image.open(path) as image:
        image.load()
        if image.format != "PNG" or image.mode != mode or image.size != (width, height):
            fail("%s %s %s, not PNG %s %s" % (image.format, image.mode, image.size, mode,
                                             (width, height)))
        check_dpi(image, dpi)
        if image.tobytes() != pixels:
            fail("the pixels differ")
        if mode == "P" and bytes(image.getpalette()[:768]) != data[16 + len(pixels):]:
            fail("the palette differs")


def counts(path, counts_path, period, dpi):
    grid = numpy.load(counts_path)
    n = grid.shape[0]
    with Image.open(path) as image:
        image.load()
        check_dpi(image, dpi)
        if image.mode != "RGB" or image.size != (2 * n * period, 2 * n * period):
            fail("%s %s for %d cells and period %d" % (image.mode, image.size, n, period))
        pixels = numpy.asarray(image)
    # Tile column N + x and N - 1 - x show grid x; tile row y and 2N - 1 - y show grid y.
    tile = pixels[:2 * n, :2 * n]
    quarter = tile[:n, n:]
    for mirrored in (tile[:n, n - 1::-1], tile[2 * n - 1:n - 1:-1, n:]):
        if not numpy.array_equal(mirrored, quarter):
            fail("the tile is not mirrored")
    for p in range(period):
        for q in range(period):
            block = pixels[p * 2 * n:(p + 1) * 2 * n, q * 2 * n:(q + 1) * 2 * n]
            if not numpy.array_equal(block, tile):
                fail("tile (%d, %d) is not the first" % (p, q))
    by_cell = quarter.transpose(1, 0, 2)  # [x, y] as the counts
    empty = by_cell[grid == 0]
    if len(empty) and not (empty == empty[0]).all():
        fail("the empty cells have more than one colour")
    hit = by_cell[grid > 0]
    if len(hit) == 0 or (len(empty) and (hit == empty[0]).all(axis=1).all()):
        fail("the hit cells look empty")
    highest = by_cell[grid == grid.max()]
    if not (highest == highest[0]).all():
        fail("the cells of the highest count have more than one colour")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "picture":
        picture(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 6 and sys.argv[1] == "counts":
        counts(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
