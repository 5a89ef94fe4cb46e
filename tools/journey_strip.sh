#!/usr/bin/env bash
# Makes docs/pictures/journey_strip.png, the README's strip of one journey: eight frames of an
# orbit, side by side, grown by the renderer (build it first: scripts/build.sh) and joined by
# /usr/bin/python3 with Pillow.
# Re-run: tools/journey_strip.sh [renderer]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
render="${1:-$root/build/render/mosaikon-render}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$render" --deep --seed 42 --cells 96 --trajectories 256 --iterations 20000000 \
  --orbit alpha=0.01,gamma=0.01 --frames 8 --colours inferno -o "$work/%02d.png"
mkdir -p "$root/docs/pictures"
/usr/bin/python3 - "$work" "$root/docs/pictures/journey_strip.png" <<'PY'
import sys
from PIL import Image
frames = [Image.open('%s/%02d.png' % (sys.argv[1], k)) for k in range(8)]
side = frames[0].size[0]
strip = Image.new('RGB', (8 * side + 7 * 4, side), (255, 255, 255))
for k, frame in enumerate(frames):
    strip.paste(frame, (k * (side + 4), 0))
strip.quantize(colors=256).save(sys.argv[2], optimize=True)
PY
