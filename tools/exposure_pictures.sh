#!/bin/sh
# Makes the before-and-after pictures of docs/exposure.md with the renderer, and writes the
# commands that made them to docs/pictures/exposure-commands.txt.
#   tools/exposure_pictures.sh [RENDERER]   (default build/render/mosaikon-render)
set -eu
renderer=${1:-build/render/mosaikon-render}
out=docs/pictures
list=$out/exposure-commands.txt
mkdir -p "$out"
: > "$list"
for seed in 2085 139; do
    for range in max auto; do
        set -- "$renderer" --deep --seed "$seed" --cells 128 --iterations 200000000 \
            --range "$range" -o "$out/seed$seed-$range.png"
        echo "$*" | sed "s|^$renderer|mosaikon-render|" >> "$list"
        "$@" > /dev/null
    done
done
cat "$list"
