"""Measures how smoothly a deep picture shows its density: the mean colour difference between
neighbouring pixels inside the quilt.

  neighbour_difference.py PICTURE.png COUNTS.npy [--at-most D]

COUNTS.npy is the picture's own counts (mosaikon-render --deep ... --counts COUNTS.npy, or the
files it was merged from merged with --counts). A pair of horizontally or vertically
neighbouring pixels counts when both show cells that were hit; its difference is the sum of
the absolute differences of red, green and blue (0 to 765). Prints the mean over all such
pairs and their number. With --at-most D the exit status is 1 when the mean is above D.
Needs Debian's python3-numpy and python3-pil.
"""
import sys

import numpy
from PIL import Image


def hit_mask(grid, side):
    # The picture's tile: grid column x on tile columns N + x and N - 1 - x, grid row y on
    # tile rows y and 2N - 1 - y; then the tile repeated to the picture's side.
    n = grid.shape[0]
    quarter = grid.T > 0  # [y, x]
    top = numpy.concatenate([quarter[:, ::-1], quarter], axis=1)
    tile = numpy.concatenate([top, top[::-1, :]], axis=0)
    period = side // (2 * n)
    return numpy.tile(tile, (period, period))


def mean_difference(picture_path, counts_path):
    grid = numpy.load(counts_path)
    with Image.open(picture_path) as image:
        rgb = numpy.asarray(image.convert("RGB"), dtype=numpy.int32)
    hit = hit_mask(grid, rgb.shape[0])
    if hit.shape != rgb.shape[:2]:
        sys.exit("%s is %s, not a picture of %s's cells" % (picture_path, rgb.shape[:2],
                                                            counts_path))
    total = 0
    pairs = 0
    for axis in (0, 1):
        a = rgb[:-1, :] if axis == 0 else rgb[:, :-1]
        b = rgb[1:, :] if axis == 0 else rgb[:, 1:]
        both = (hit[:-1, :] & hit[1:, :]) if axis == 0 else (hit[:, :-1] & hit[:, 1:])
        total += int(numpy.abs(a - b).sum(axis=2)[both].sum())
        pairs += int(both.sum())
    return total / pairs if pairs else 0.0, pairs


def main():
    args = sys.argv[1:]
    limit = None
    if len(args) == 4 and args[2] == "--at-most":
        limit = float(args[3])
        args = args[:2]
    if len(args) != 2:
        sys.exit(__doc__)
    mean, pairs = mean_difference(args[0], args[1])
    print("mean neighbour difference %.2f of 765 over %d pairs" % (mean, pairs))
    if limit is not None and mean > limit:
        sys.exit(1)


if __name__ == "__main__":
    main()
