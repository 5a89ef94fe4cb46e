"""Decodes a deep picture with Pillow and checks it, independently of the program's code.

  deep_png_check.py picture PICTURE.png EXPECTED
      EXPECTED holds: width, height (32-bit little-endian), the mode ('RGB', 'RGBA' or 'P'
      padded to 4 bytes), the density in dots per inch (32-bit, 0 for none), the rows top row first, and
      for 'P' the 768 palette bytes. The file must decode to exactly that.
  deep_png_check.py counts PICTURE.png COUNTS.npy PERIOD DPI
      The picture must be the mirrored tile of the counts repeated PERIOD times each way: one
      colour for every empty cell, and a pixel of every cell where the tile puts it.
  deep_png_check.py colours PICTURE.png COUNTS.npy MAP BACKGROUND
      A log-tone picture of period 1 in the colours of MAP (a .map file: 256 lines "r g b"):
      every hit cell's colour lies where the tone puts its count on the map, and every empty
      cell shows BACKGROUND, "rrggbb" in an RGB picture or "transparent" in an RGBA one whose
      other pixels are opaque.
  deep_png_check.py depth16 PICTURE16.png PICTURE8.png
      PICTURE16 holds 16 bits a sample (IHDR says so), RGB or RGBA as PICTURE8; Pillow reads
      it, as it reads such files, to 8 bits a sample from each sample's high byte, and every
      one of those is within one of PICTURE8's, its alpha equal.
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
    channels = {"RGB": 3, "RGBA": 4}.get(mode, 1)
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


def tile_cells(pixels, n):
    """The tile's quarter that shows the cells, indexed [x, y] as the counts are."""
    return pixels[:n, n:2 * n].transpose(1, 0, 2)


def log_tone(grid, ramp):
    # v = log(1 + c) / log(1 + H), at position 1 + 254 v between two entries; each channel
    # rounded, halves away from zero.
    share = numpy.log1p(grid.astype(numpy.float64)) / numpy.log1p(float(grid.max()))
    position = 1.0 + 254.0 * share
    below = numpy.minimum(numpy.floor(position).astype(numpy.int64), 254)
    f = (position - below)[..., None]
    a = ramp[below].astype(numpy.float64)
    b = ramp[below + 1].astype(numpy.float64)
    return numpy.floor(a + (b - a) * f + 0.5).astype(numpy.int64)


def colours(path, counts_path, map_path, background):
    grid = numpy.load(counts_path)
    n = grid.shape[0]
    with open(map_path) as f:
        ramp = numpy.array([[int(v) for v in line.split()[:3]] for line in f if line.strip()])
    if ramp.shape != (256, 3):
        fail("%s holds %s colours, not 256" % (map_path, ramp.shape))
    with Image.open(path) as image:
        image.load()
        want = "RGBA" if background == "transparent" else "RGB"
        if image.mode != want or image.size != (2 * n, 2 * n):
            fail("%s %s, not %s of %d cells" % (image.mode, image.size, want, n))
        cells = tile_cells(numpy.asarray(image).astype(numpy.int64), n)
    hit = grid > 0
    if want == "RGBA":
        if not (cells[..., 3][~hit] == 0).all() or not (cells[..., 3][hit] == 255).all():
            fail("an empty cell is not transparent or a hit cell not opaque")
        if not (numpy.asarray(image)[..., 3] % 255 == 0).all():
            fail("a pixel is partly transparent")
    else:
        colour = [int(background[k:k + 2], 16) for k in (0, 2, 4)]
        if not (cells[~hit] == colour).all():
            fail("an empty cell is not %s" % background)
    # The logarithm of another library may differ from the program's in its last bit, which
    # can move a channel by one across a rounding.
    off = numpy.abs(cells[..., :3] - log_tone(grid, ramp))[hit]
    if off.max() > 1:
        fail("a hit cell's colour is %d from where the tone puts it on the map" % off.max())
    if (cells[..., :3][grid == grid.max()] != ramp[255]).any():
        fail("the highest count is not the map's last colour")


def depth16(path16, path8):
    with open(path16, "rb") as f:
        ihdr = f.read(33)[16:26]
    width, height, bits, colour_type = struct.unpack(">IIBB", ihdr)
    if bits != 16:
        fail("%s has %d bits a sample" % (path16, bits))
    with Image.open(path16) as wide, Image.open(path8) as narrow:
        if wide.size != (width, height) or wide.size != narrow.size:
            fail("sizes %s and %s" % (wide.size, narrow.size))
        if wide.mode != narrow.mode or colour_type != {"RGB": 2, "RGBA": 6}[narrow.mode]:
            fail("modes %s (colour type %d) and %s" % (wide.mode, colour_type, narrow.mode))
        a = numpy.asarray(wide).astype(int)
        b = numpy.asarray(narrow).astype(int)
    apart = numpy.abs(a[..., :3] - b[..., :3]).max()
    if apart > 1:
        fail("a high byte is %d from the 8-bit picture's" % apart)
    if narrow.mode == "RGBA" and (a[..., 3] != b[..., 3]).any():
        fail("the alpha differs")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "depth16":
        depth16(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "picture":
        picture(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 6 and sys.argv[1] == "counts":
        counts(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif len(sys.argv) == 6 and sys.argv[1] == "colours":
        colours(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
