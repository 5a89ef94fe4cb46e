#!/usr/bin/env bash
# Submits a deep print as a job array of PARTS trajectory ranges (print_part.sh) and its merge
# (print_merge.sh), which starts once every part has ended well. Prints the merge's job id.
# The settings go to the jobs in the environment: RENDER, SEED, CELLS, TRAJECTORIES,
# ITERATIONS, PARTS_DIR, PRINT, MERGE_OPTIONS; PARTS (4) and CPUS (4 a task).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
: "${PARTS:=4}" "${CPUS:=4}"
parts=$(sbatch --parsable --array="0-$((PARTS - 1))" --cpus-per-task="$CPUS" \
  "$here/print_part.sh")
sbatch --parsable --kill-on-invalid-dep=yes --dependency="afterok:${parts%%;*}" "$here/print_merge.sh"
