"""A journey's videos read from outside: ffprobe counts the frames of an MP4 or WebM and tells
their codec, size and rate; Pillow reads an animated WebP.

journey_video_check.py FFPROBE FILE FRAMES SIDE FPS
"""
import json
import subprocess
import sys

from PIL import Image


def main():
    ffprobe, path, frames, side, fps = sys.argv[1], sys.argv[2], int(sys.argv[3]), \
        int(sys.argv[4]), sys.argv[5]
    if path.endswith('.webp'):
        image = Image.open(path)
        got = (image.size, image.n_frames, getattr(image, 'is_animated', False))
        if got != ((side, side), frames, frames > 1):
            sys.exit('%s: %s' % (path, got))
        return
    shown = subprocess.run(
        [ffprobe, '-v', 'error', '-count_frames', '-select_streams', 'v:0', '-show_entries',
         'stream=codec_name,width,height,r_frame_rate,nb_read_frames', '-of', 'json', path],
        check=True, capture_output=True, text=True).stdout
    stream = json.loads(shown)['streams'][0]
    codec = 'h264' if path.endswith('.mp4') else 'vp9'
    want = {'codec_name': codec, 'width': side, 'height': side, 'r_frame_rate': fps,
            'nb_read_frames': str(frames)}
    if {k: stream.get(k) for k in want} != want:
        sys.exit('%s: %s, not %s' % (path, stream, want))


main()
