#!/usr/bin/env bash
# A deep print and a journey grown on several machines with GNU parallel over ssh: each host
# runs mosaikon-render (on its path) on a part, in the folder it shares with this one (the same
# path on every host, such as an NFS home), then this machine merges the counts and encodes the
# frames. HOSTS is parallel's --sshlogin list ("4/node1,4/node2": 4 jobs each; ":" is this
# machine).
#   HOSTS=node1,node2 examples/parallel/render_on_hosts.sh
set -euo pipefail
: "${HOSTS:=:}" "${RENDER:=mosaikon-render}" "${SEED:=42}" "${WORK:=$PWD}"
cd "$WORK"
mkdir -p parts frames
# The print: 8 trajectory ranges of 1024 trajectories, merged here.
parallel --sshlogin "$HOSTS" --workdir "$WORK" \
  "$RENDER" --deep --seed "$SEED" --cells 4096 --iterations 400000000000 \
  --trajectories-range {} --counts parts/part-{#}.npy \
  ::: 0:128 128:256 256:384 384:512 512:640 640:768 768:896 896:1024
"$RENDER" --deep --merge parts/part-*.npy --dpi 300 -o print.png
# The journey: 96 frames of an orbit in 8 ranges, encoded here.
parallel --sshlogin "$HOSTS" --workdir "$WORK" \
  "$RENDER" --deep --seed "$SEED" --cells 1024 --iterations 100000000 \
  --orbit beta=0.002,gamma=0.001 --frames 96 --frame-range {} -o 'frames/%05d.png' \
  ::: 0:12 12:24 24:36 36:48 48:60 60:72 72:84 84:96
"$RENDER" --encode frames --fps 24 -o clip.mp4
