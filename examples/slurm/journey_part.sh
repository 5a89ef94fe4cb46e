#!/usr/bin/env bash
#SBATCH --job-name=mosaikon-journey-part
#SBATCH --output=journey-part-%a.log
# One part of a journey as a task of a Slurm job array: task k of n writes frames k F / n to
# (k + 1) F / n - 1 as PNG; journey_encode.sh joins them. submit_journey.sh submits both.
# JOURNEY holds the journey's options (--orbit ..., --keyframes ..., --animate FILE.json).
set -euo pipefail
: "${RENDER:=mosaikon-render}" "${SEED:=42}" "${FRAMES:=96}" "${FRAMES_DIR:=frames}"
: "${JOURNEY:=--orbit beta=0.002,gamma=0.001}" "${DEEP_OPTIONS:=--cells 1024}"
k=$SLURM_ARRAY_TASK_ID
n=$SLURM_ARRAY_TASK_COUNT
first=$((FRAMES * k / n))
last=$((FRAMES * (k + 1) / n))
threads=()
[ -n "${SLURM_CPUS_PER_TASK:-}" ] && threads=(--threads "$SLURM_CPUS_PER_TASK")
mkdir -p "$FRAMES_DIR"
# shellcheck disable=SC2086 # the options are words
"$RENDER" --deep --seed "$SEED" $DEEP_OPTIONS $JOURNEY --frames "$FRAMES" "${threads[@]}" \
  --frame-range "$first:$last" -o "$FRAMES_DIR/%05d.png"
