"""Checks a --smooth picture against the unsmoothed one of the same counts.

Usage: smooth_check.py COUNTS.npy PLAIN.png SMOOTH.png KEEP [smoother]

The top right quarter of a tile shows the grid as it is (tile row y, column N + x shows the
cell of x index x and y index y). Every cell counted KEEP times or more must show the same
pixel in both pictures; with "smoother", the smoothed picture's neighbouring pixels inside
the quilt must also differ less, on the mean, than the plain one's; the hit cells of the plain picture are the
ones not black in it, so that the layout read here is the picture's.
"""

import sys

import numpy as np
from PIL import Image


def quarter(path, n):
    pixels = np.asarray(Image.open(path).convert("RGB")).astype(np.int64)
    return pixels[0:n, n : 2 * n]


def neighbour_difference(pixels, inside):
    d = np.abs(pixels[:, 1:] - pixels[:, :-1]).sum(axis=2)
    both = inside[:, 1:] & inside[:, :-1]
    return d[both].mean()


def main(counts_path, plain_path, smooth_path, keep, smoother):
    counts = np.load(counts_path)
    n = counts.shape[0]
    by_row = counts.T  # [y, x]
    plain = quarter(plain_path, n)
    smooth = quarter(smooth_path, n)
    hit = by_row > 0
    if not np.array_equal(hit, plain.sum(axis=2) > 0):
        print("the plain picture's lit pixels are not the hit cells")
        return 1
    dense = by_row >= keep
    if dense.sum() == 0 or (hit & ~dense).sum() == 0:
        print("the counts need both dense and sparse cells")
        return 1
    if not np.array_equal(plain[dense], smooth[dense]):
        print("dense cells changed:", int((plain[dense] != smooth[dense]).any(axis=1).sum()))
        return 1
    inside = hit
    before = neighbour_difference(plain, inside)
    after = neighbour_difference(smooth, inside)
    print("neighbour difference %.1f -> %.1f" % (before, after))
    return 0 if after < before or not smoother else 1


if __name__ == "__main__":
    sys.exit(
        main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:] == ["smoother"])
    )
