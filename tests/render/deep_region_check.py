"""Decodes a region's deep picture with Pillow and holds it against a whole grid's counts.

  deep_region_check.py PICTURE.png COUNTS.npy LEFT TOP WIDTH HEIGHT MAP
      COUNTS.npy is the whole grid of M cells per period that the region was cut from; the
      picture, WIDTH x HEIGHT pixels, must show the tile's pixels [LEFT, LEFT + WIDTH) x
      [TOP, TOP + HEIGHT)
      of that grid mirrored into its tile of 2 M pixels (tile column M + x and M - 1 - x show
      grid x, tile row y and 2 M - 1 - y grid y), in the log tone on MAP (256 lines "r g b")
      made from the highest count it shows, every empty cell black.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "deep"))
from deep_png_check import Image, fail, log_tone, numpy  # noqa: E402


def tile_of(grid):
    m = grid.shape[0]
    columns = numpy.arange(2 * m)
    x = numpy.where(columns >= m, columns - m, m - 1 - columns)
    y = numpy.where(columns < m, columns, 2 * m - 1 - columns)
    # tile[row, column] = grid[x of the column, y of the row]
    return grid[x[None, :], y[:, None]]


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    path, counts_path, left, top, width, height, map_path = sys.argv[1:]
    left, top, width, height = int(left), int(top), int(width), int(height)
    grid = numpy.load(counts_path)
    with open(map_path) as f:
        ramp = numpy.array([[int(v) for v in line.split()[:3]] for line in f if line.strip()])
    with Image.open(path) as image:
        image.load()
        if image.format != "PNG" or image.mode != "RGB" or image.size != (width, height):
            fail("%s %s %s, not an RGB PNG of %d x %d" %
                 (image.format, image.mode, image.size, width, height))
        pixels = numpy.asarray(image).astype(numpy.int64)
    shown = tile_of(grid)[top:top + height, left:left + width]
    if shown.shape != (height, width):
        fail("the region reaches past the tile of %d cells" % grid.shape[0])
    hit = shown > 0
    if not hit.any():
        fail("the region shows no hit cell")
    if (pixels[~hit] != 0).any():
        fail("an empty cell is not black")
    off = numpy.abs(pixels - log_tone(shown, ramp))[hit]
    if off.max() > 1:
        fail("a hit cell's colour is %d from where the tone puts it" % off.max())
    if (pixels[shown == shown.max()] != ramp[255]).any():
        fail("the highest count shown is not the map's last colour")


if __name__ == "__main__":
    main()
