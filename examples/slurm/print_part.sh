#!/usr/bin/env bash
#SBATCH --job-name=mosaikon-print-part
#SBATCH --output=print-part-%a.log
# One part of a deep print as a task of a Slurm job array: task k of n grows trajectories
# k K / n to (k + 1) K / n - 1 and writes their counts; print_merge.sh sums them. submit_print.sh
# submits both. Every part takes the same quilt, seed and sizes from the environment.
set -euo pipefail
: "${RENDER:=mosaikon-render}" "${SEED:=42}" "${CELLS:=4096}" "${TRAJECTORIES:=1024}"
: "${ITERATIONS:=400000000000}" "${PARTS_DIR:=parts}"
k=$SLURM_ARRAY_TASK_ID
n=$SLURM_ARRAY_TASK_COUNT
first=$((TRAJECTORIES * k / n))
last=$((TRAJECTORIES * (k + 1) / n))
threads=()
[ -n "${SLURM_CPUS_PER_TASK:-}" ] && threads=(--threads "$SLURM_CPUS_PER_TASK")
mkdir -p "$PARTS_DIR"
"$RENDER" --deep --seed "$SEED" --cells "$CELLS" --trajectories "$TRAJECTORIES" \
  --iterations "$ITERATIONS" "${threads[@]}" --trajectories-range "$first:$last" \
  --counts "$PARTS_DIR/part-$k.npy"
