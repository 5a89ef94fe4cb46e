"""Measures how deep pictures are exposed: the figures of docs/exposure.md.

  exposure_figures.py RENDERER [--cells N] [--steps S] [--seeds 5,14,...] [--dir DIR]
                      [--variant NAME=OPTIONS ...]

Grows each seed's quilt once with RENDERER (mosaikon-render) into DIR/seedK.npy, then makes
one picture of those counts for each variant (by default "old" with --range max and "new"
with the renderer's defaults) with --merge, and prints for each picture, over the pixels that
show hit cells: the 2nd, 5th, 95th and 98th percentiles of their luminance (0 to 255, Pillow's
"L"), the 5th to 95th span, the mean neighbour difference inside the quilt (0 to 765, as
tools/neighbour_difference.py measures it) and the number of distinct colours. The commands
run are printed first, so the figures can be made again by hand.
Needs Debian's python3-numpy and python3-pil.
"""
import argparse
import os
import shlex
import subprocess
import sys

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import neighbour_difference  # noqa: E402

DEFAULT_SEEDS = "5,14,89,139,149,2042,2069,2085"


def run(command):
    print("$ " + " ".join(shlex.quote(word) for word in command), flush=True)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def measure(picture, counts):
    grid = numpy.load(counts)
    with Image.open(picture) as image:
        rgb = image.convert("RGB")
        luminance = numpy.asarray(rgb.convert("L"), dtype=numpy.int32)
        colours = numpy.asarray(rgb, dtype=numpy.int32)
    hit = neighbour_difference.hit_mask(grid, luminance.shape[0])
    shown = luminance[hit]
    p2, p5, p95, p98 = numpy.percentile(shown, [2, 5, 95, 98])
    packed = (colours[..., 0] << 16) | (colours[..., 1] << 8) | colours[..., 2]
    distinct = len(numpy.unique(packed[hit]))
    difference, _ = neighbour_difference.mean_difference(picture, counts)
    return {"p2": p2, "p5": p5, "p95": p95, "p98": p98, "span": p95 - p5,
            "difference": difference, "colours": distinct}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("renderer")
    parser.add_argument("--cells", default="1024")
    parser.add_argument("--steps", default="2000000000")
    parser.add_argument("--seeds", default=DEFAULT_SEEDS)
    parser.add_argument("--dir", default="exposure_figures")
    parser.add_argument("--variant", action="append", default=[],
                        help='NAME=OPTIONS, as new="--range 1:99.5"')
    args = parser.parse_args()
    variants = [v.split("=", 1) for v in args.variant] or [["old", "--range max"], ["new", ""]]
    os.makedirs(args.dir, exist_ok=True)
    rows = []
    for seed in args.seeds.split(","):
        counts = os.path.join(args.dir, "seed%s.npy" % seed)
        if not os.path.exists(counts):
            run([args.renderer, "--deep", "--seed", seed, "--cells", args.cells,
                 "--iterations", args.steps, "--counts", counts])
        for name, options in variants:
            picture = os.path.join(args.dir, "seed%s-%s.png" % (seed, name))
            run([args.renderer, "--deep", "--merge", counts] + shlex.split(options) + ["-o", picture])
            rows.append((seed, name, measure(picture, counts)))
    print("\n%-6s %-10s %5s %5s %5s %5s %5s %7s %8s" %
          ("seed", "variant", "p2", "p5", "p95", "p98", "span", "n.diff", "colours"))
    for seed, name, m in rows:
        print("%-6s %-10s %5.0f %5.0f %5.0f %5.0f %5.0f %7.1f %8d" %
              (seed, name, m["p2"], m["p5"], m["p95"], m["p98"], m["span"], m["difference"],
               m["colours"]))


if __name__ == "__main__":
    main()
