#!/usr/bin/env bash
#SBATCH --job-name=mosaikon-print-merge
#SBATCH --output=print-merge.log
# The print of the parts print_part.sh grew: their counts summed, bit for bit the picture one
# run of the whole job makes.
set -euo pipefail
: "${RENDER:=mosaikon-render}" "${PARTS_DIR:=parts}" "${PRINT:=print.png}"
"$RENDER" --deep --merge "$PARTS_DIR"/part-*.npy ${MERGE_OPTIONS:-} -o "$PRINT"
