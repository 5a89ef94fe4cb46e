"""Checks colour loop GIFs against a PNG of the same picture, both read by Pillow.

Arguments: pairs of GIF and PNG file, then the number of frames F. Frame j of the GIF must
show the PNG's indices through the PNG's palette with entries 1 to 255 turned
floor(j * 255 / F) steps (entry i taking entry 1 + (i - 1 + k) mod 255's colour).
"""
import sys

import numpy
from PIL import Image


def check(gif_path, png_path, frames):
    with Image.open(png_path) as png:
        if png.mode != "P":
            return [f"{png_path}: mode {png.mode}"]
        indices = numpy.asarray(png)
        palette = numpy.array(png.getpalette()[:768], numpy.uint8).reshape(256, 3)
    failures = []
    with Image.open(gif_path) as gif:
        if gif.size != (indices.shape[1], indices.shape[0]):
            return [f"{gif_path}: {gif.size}, not the PNG's size"]
        if gif.n_frames != frames:
            failures.append(f"{gif_path}: {gif.n_frames} frames, not {frames}")
        for j in range(min(frames, gif.n_frames)):
            gif.seek(j)
            k = j * 255 // frames
            turned = palette.copy()
            turned[1:] = palette[1 + (numpy.arange(255) + k) % 255]
            if not numpy.array_equal(numpy.asarray(gif.convert("RGB")), turned[indices]):
                failures.append(f"{gif_path} frame {j}: not the PNG turned {k} steps")
    return failures


def main(args):
    frames = int(args[-1])
    failures = []
    for k in range(0, len(args) - 1, 2):
        failures += check(args[k], args[k + 1], frames)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
