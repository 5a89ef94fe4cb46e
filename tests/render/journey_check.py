"""A journey's PNG frames as Pillow and numpy read them: their count and size, their mean
luminance from frame to frame, and for a loop the step from the last frame back to the first.

journey_check.py FOLDER FRAMES SIDE [loop]
"""
import sys

import numpy as np
from PIL import Image


def main():
    folder, frames, side = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    loop = len(sys.argv) > 4 and sys.argv[4] == 'loop'
    pictures = []
    for k in range(frames):
        image = Image.open('%s/%05d.png' % (folder, k))
        if image.size != (side, side):
            sys.exit('frame %d is %s, not %d a side' % (k, image.size, side))
        pictures.append(np.asarray(image.convert('L'), dtype=np.float64))
    light = [p.mean() for p in pictures]
    for k in range(frames - 1):
        if abs(light[k + 1] - light[k]) > 0.03 * max(light[k], 1.0):
            sys.exit('frames %d and %d differ in light: %s' % (k, k + 1, light))
    if loop:
        steps = [np.abs(pictures[k + 1] - pictures[k]).mean() for k in range(frames - 1)]
        back = np.abs(pictures[0] - pictures[-1]).mean()
        if back > 1.1 * max(steps):
            sys.exit('the step back to the first frame is %g, the others at most %g'
                     % (back, max(steps)))


main()
