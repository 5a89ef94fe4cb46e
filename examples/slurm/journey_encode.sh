#!/usr/bin/env bash
#SBATCH --job-name=mosaikon-journey-encode
#SBATCH --output=journey-encode.log
# The video of the frames journey_part.sh wrote: the same bytes one run of the whole journey
# writes.
set -euo pipefail
: "${RENDER:=mosaikon-render}" "${FRAMES_DIR:=frames}" "${FPS:=24}" "${VIDEO:=clip.mp4}"
"$RENDER" --encode "$FRAMES_DIR" --fps "$FPS" -o "$VIDEO"
