"""Reads colour loop GIFs with Pillow, frame for frame, against the picture they were made of.

Arguments: triples of GIF file, picture file and frames. A picture file holds its width and
height (two little-endian 32-bit words), its 256 colours (red, green, blue each) and its rows
of indices, top row first. Frame j must show every pixel in the colour its index takes once
entries 1 to 255 are turned floor(j * 255 / frames) steps, wait 50 ms per step it stands
for, and the file must play forever.
"""
import struct
import sys

import numpy
from PIL import Image


def turned(colours, k):
    out = colours.copy()
    for i in range(1, 256):
        out[i] = colours[1 + (i - 1 + k) % 255]
    return out


def check(gif_path, picture_path, frames):
    data = open(picture_path, "rb").read()
    width, height = struct.unpack_from("<II", data, 0)
    colours = numpy.frombuffer(data, numpy.uint8, 768, 8).reshape(256, 3)
    indices = numpy.frombuffer(data, numpy.uint8, width * height, 776).reshape(height, width)
    failures = []
    with Image.open(gif_path) as im:
        if im.format != "GIF" or im.size != (width, height):
            return [f"{gif_path}: {im.format} {im.size}, not a GIF of {width} x {height}"]
        if im.n_frames != frames:
            failures.append(f"{gif_path}: {im.n_frames} frames, not {frames}")
        if im.info.get("loop") != 0:
            failures.append(f"{gif_path}: loop {im.info.get('loop')}, not forever")
        for j in range(min(frames, im.n_frames)):
            im.seek(j)
            step = j * 255 // frames
            following = (j + 1) * 255 // frames if j + 1 < frames else 255
            shown = numpy.asarray(im.convert("RGB"))
            expected = turned(colours, step)[indices]
            if not numpy.array_equal(shown, expected):
                wrong = numpy.argwhere((shown != expected).any(axis=2))[0]
                failures.append(f"{gif_path} frame {j}: pixel {tuple(wrong)} shows "
                                f"{shown[tuple(wrong)]}, not {expected[tuple(wrong)]}")
            if im.info.get("duration") != 50 * (following - step):
                failures.append(f"{gif_path} frame {j}: {im.info.get('duration')} ms")
    return failures


def main(args):
    failures = []
    for k in range(0, len(args), 3):
        failures += check(args[k], args[k + 1], int(args[k + 2]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
