#!/usr/bin/env bash
# Makes the seed corpora of tests/fuzz with the renderer (build it first: scripts/build.sh) and
# /usr/bin/python3.
# Re-run: tools/fuzz_seeds.sh [renderer]. Inputs that crashed a target are kept beside the seeds
# (named crash-*) and are not made here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
render="${1:-$root/build/render/mosaikon-render}"

sessions="$root/tests/fuzz/session_load"
mkdir -p "$sessions"
"$render" --seed 1 --size 20 --steps 9000 --save-session "$sessions/size20_before_check.qlt"
"$render" --seed 2 --size 40 --use-random --steps 60000 --period 7 \
  --save-session "$sessions/size40_use_random.qlt"
"$render" --seed 3 --size 100 --steps 300000 --period 3 --offset 1 \
  --save-session "$sessions/size100_offset.qlt"
"$render" --seed 5 --lambda 0 --alpha 0 --beta 0 --gamma 0 --omega 0 --emm 0 --size 30 \
  --steps 20000 --save-session "$sessions/size30_collapsed.qlt" 2>/dev/null
# Files cut short: before the name, inside the palette, inside a count.
head -c 90 "$sessions/size100_offset.qlt" >"$sessions/cut_before_name.qlt"
head -c 700 "$sessions/size100_offset.qlt" >"$sessions/cut_in_palette.qlt"
head -c 5001 "$sessions/size100_offset.qlt" >"$sessions/cut_inside_a_count.qlt"

# Command lines, one argument after another, each ended by a zero byte.
options="$root/tests/fuzz/render_options"
mkdir -p "$options"
line() {
  local name="$1"
  shift
  printf '%s\0' "$@" >"$options/$name"
}
line readme --seed 0 --info -o quilt.png
line quilt --lambda -0.15952 --alpha 0.072408 --beta -0.46368 --gamma -0.029431445 \
  --omega 0.0079252 --emm 1 --size 299 --offset=1 --use-random
line run --session in.qlt --steps 250000 --iterations 2000000 --period=3 --palette-seed 7 \
  -o a.bmp -o b.PCX --save-session out.qlt --progress
line bad_values --size 19 --iterations 99999 --period 0 --gamma 0.1112
line flags --help --version -h --info=1
line smooth --deep --smooth --smooth-radius 8 --smooth-keep 65536 --tone linear -o s.png
line print --deep --cells 2048 --supersample 4 --depth 16 --background transparent \
  --region 0.1,0.2,0.5,0.6 -o p.png
line exposure --deep --seed 1 --tone eq-hist --range 0.5:99.5 --range auto --tone linear \
  --range 2.125:99.999 -o e.png
line journey --deep --seed 4 --orbit beta=0.002,gamma=0.001 --frames 24 --fps 30 \
  --motion-blur 2 --frame-range 0:12 -o frames/%05d.png
line keyframes --deep --keyframes a.png b.qlt c.png --seconds 8 --easing spline -o clip.mp4 \
  -o f%d.png --animate j.json
line encode --encode frames/ --fps 24 -o clip.webm -o clip.webp

# A picture as the renderer writes it, carrying its session in the private chunk, and the ways
# such a chunk can be wrong: damaged, cut, missing, or after the image data.
pictures="$root/tests/fuzz/png_session_chunk"
mkdir -p "$pictures"
"$render" --seed 6 --size 20 --steps 30000 -o "$pictures/with_session.png" 2>/dev/null
# Its chunk carries the quilt's shift after the session.
"$render" --seed 6 --size 20 --steps 30000 --offset 0 -o "$pictures/with_shift.png" 2>/dev/null
/usr/bin/python3 - "$pictures" <<'PY'
import struct, sys
out = sys.argv[1]
png = open(out + '/with_session.png', 'rb').read()
chunks, at = [], 8
while at < len(png):
    length = struct.unpack('>I', png[at:at + 4])[0]
    chunks.append(png[at:at + 12 + length])
    at += 12 + length
carried = next(k for k, c in enumerate(chunks) if c[4:8] == b'moSk')
start = 8 + sum(len(c) for c in chunks[:carried])  # where the session chunk begins
def write(name, data):
    open(out + '/' + name, 'wb').write(data)
damaged = bytearray(png)
damaged[start + 8 + 200] ^= 0x40
write('damaged_chunk.png', bytes(damaged))
write('cut_in_chunk.png', png[:start + 8 + 1000])
others = chunks[:carried] + chunks[carried + 1:]
write('without_session.png', png[:8] + b''.join(others))
write('after_image_data.png', png[:8] + b''.join(others[:-1]) + chunks[carried] + others[-1])
PY

# Deep counts files and their sidecars: a whole job, a range of it, and files cut or bent.
npy="$root/tests/fuzz/counts_npy"
sidecars="$root/tests/fuzz/counts_sidecar"
mkdir -p "$npy" "$sidecars"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$render" --deep --cells 20 --trajectories 8 --iterations 4000 --seed 1 --counts "$work/whole.npy"
"$render" --deep --cells 20 --trajectories 8 --iterations 4000 --seed 1 --trajectories-range 2:5 \
  --counts "$work/range.npy"
cp "$work/whole.npy" "$npy/whole.npy"
cp "$work/range.npy" "$npy/range.npy"
head -c 2000 "$work/whole.npy" >"$npy/cut_in_cells.npy"
head -c 100 "$work/whole.npy" >"$npy/cut_in_header.npy"
sed 's/(20, 20)/(21, 20)/' "$work/whole.npy" >"$npy/not_square.npy"
cp "$work/whole.npy.json" "$sidecars/whole.json"
cp "$work/range.npy.json" "$sidecars/range.json"
cp "$work/whole.npy.json" "$sidecars/whole_with_identity.json"
sed 's/"cells": 20/"cells": 19/' "$work/whole.npy.json" >"$sidecars/too_few_cells.json"
head -c 200 "$work/whole.npy.json" >"$sidecars/cut.json"

# Colour map files: gradients of one and of four segments (every blending and colouring), a
# .map file, and one cut short.
maps="$root/tests/fuzz/colour_map_file"
mkdir -p "$maps"
printf 'GIMP Gradient\nName: Ramp\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 0\n' >"$maps/ramp.ggr"
printf 'GIMP Gradient\n4\n%s\n%s\n%s\n%s\n' '0 0.1 0.25 0 0 0 1 1 0 0 1 0 0' \
  '0.25 0.25 0.25 1 1 1 1 0 0 0 1 0 0' '0.25 0.6 0.75 0 1 0 1 0 0 1 1 2 1' \
  '0.75 0.8 1 0.5 0.5 0.5 1 1 1 1 1 5 2 0 3' >"$maps/four_segments.ggr"
for k in $(seq 0 255); do echo "$k $((255 - k)) 7  entry $k"; done >"$maps/ramp.map"
head -c 100 "$maps/ramp.map" >"$maps/cut.map"

# Journey files: every source and easing, two keyframes at one time, a stretch of almost no
# time, and a file cut short with a zero byte in a name.
journeys="$root/tests/fuzz/journey_file"
mkdir -p "$journeys"
q='{"lambda": 0.1, "alpha": -0.2, "beta": 0.05, "gamma": 0.01, "omega": 0.002, "emm": 1, "shift": 0}'
printf '{"fps": 24, "frames": 49, "keyframes": [{"time": 0, "quilt": %s, "easing": "spline"}, {"time": 1, "session": "b.qlt"}, {"time": 2, "history": "quilts.json", "entry": 3, "easing": "linear"}]}\n' \
  "$q" >"$journeys/three_sources.json"
printf '{"keyframes": [{"time": 0, "quilt": %s}, {"time": 0, "quilt": %s}]}\n' "$q" "$q" \
  >"$journeys/same_time.json"
printf '{"loop": true, "keyframes": [{"time": 0, "quilt": %s, "easing": "spline"}, {"time": 3, "session": "b.qlt"}, {"time": 6, "quilt": %s}]}\n' \
  "$q" "$q" >"$journeys/loop.json"
printf '{"keyframes": [{"time": 0, "quilt": %s}, {"time": 1e-300, "quilt": {"lambda": -0, "alpha": 1e2, "beta": 0, "gamma": 0, "omega": 0, "emm": 0, "shift": 0.5}, "easing": "smooth"}]}\n' \
  "$q" >"$journeys/tiny_stretch.json"
printf '{"keyframes": [{"time": 0, "history": "h\\u0000x", "entry": 1}, {"time": 2, "session": "a"}]' \
  >"$journeys/cut_and_zero.json"
