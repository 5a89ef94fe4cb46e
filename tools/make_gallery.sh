#!/usr/bin/env bash
# Makes the README's gallery again, in docs/gallery: a deep print from the renderer, and the
# program's Deep View and Explore windows, run under Xvfb and grabbed from its screen.
#
#   ./scripts/setup.sh xdotool      # xdotool, which nothing else needs, opens Explore
#   tools/make_gallery.sh [BUILD]   # the release build, build/ by default
#
# Each picture is made small (a few hundred pixels a side, 256 colours) so the README stays
# light. The deep
# print is the same bytes on every machine; the screenshots follow the fonts and the CPUs there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
render="$build/render/mosaikon-render"
program="$build/app/mosaikon"
gallery="$root/docs/gallery"
python=/usr/bin/python3
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: ./scripts/setup.sh installs it" >&2; exit 1; }
done
scratch="$(mktemp -d)"
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap finish EXIT
mkdir -p "$gallery"

# The deep print: the quilt of seed 42 in the renderer's default colours, 320 pixels a side.
"$render" --deep --seed 42 --cells 160 --iterations 400000000 -o "$scratch/deep-print.png"
"$python" - "$scratch/deep-print.png" "$gallery/deep-print.png" <<'PY'
import sys
from PIL import Image
Image.open(sys.argv[1]).convert("RGB").quantize(256).save(sys.argv[2], optimize=True)
PY

# The program on a screen of its own, with a profile of its own that has Deep View on, opening
# a session of that quilt (so no dialog asks for a quilt first).
"$render" --seed 42 --steps 200000 --save-session "$scratch/seed42.qlt"
mkdir -p "$scratch/config" "$scratch/data"
printf '[Settings]\nDeepView=1\n' > "$scratch/config/mosaikon.INI"
display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
pids+=("$!")
for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  QT_QPA_PLATFORM=xcb "$program" "$scratch/seed42.qlt" &
pids+=("$!")

# Grabs the window named $1 once its picture has stopped changing, into $2, $3 pixels wide.
grab_when_still() {
  local window=""
  for _ in $(seq 120); do
    window="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)" && [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || { echo "no window named $1" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  "$python" - "$X" "$Y" "$WIDTH" "$HEIGHT" "$2" "$3" <<'PY'
import sys, time
from PIL import Image, ImageChops, ImageGrab
x, y, w, h = map(int, sys.argv[1:5])
out, width = sys.argv[5], int(sys.argv[6])
last, still = None, 0
for _ in range(240):
    time.sleep(1)
    shot = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=None)
    same = last is not None and ImageChops.difference(shot, last).getbbox() is None
    still = still + 1 if same else 0
    last = shot
    if still >= 3:
        break
height = round(h * width / w)
last.convert("RGB").resize((width, height), Image.LANCZOS).quantize(256).save(out, optimize=True)
PY
}

grab_when_still "^MOSAIKON" "$gallery/deep-view.png" 480
main="$(xdotool search --onlyvisible --name "^MOSAIKON" | head -1)"
xdotool windowfocus --sync "$main"
xdotool key --window "$main" alt+q e
grab_when_still "^Explore$" "$gallery/explore.png" 480
ls -l "$gallery"
