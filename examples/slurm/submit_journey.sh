#!/usr/bin/env bash
# Submits a journey as a job array of PARTS frame ranges (journey_part.sh) and the video of
# their frames (journey_encode.sh), which starts once every part has ended well. Prints the
# encode's job id. The settings go to the jobs in the environment: RENDER, SEED, FRAMES,
# JOURNEY, DEEP_OPTIONS, FRAMES_DIR, FPS, VIDEO; PARTS (4) and CPUS (4 a task).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
: "${PARTS:=4}" "${CPUS:=4}"
parts=$(sbatch --parsable --array="0-$((PARTS - 1))" --cpus-per-task="$CPUS" \
  "$here/journey_part.sh")
sbatch --parsable --kill-on-invalid-dep=yes --dependency="afterok:${parts%%;*}" "$here/journey_encode.sh"
