#!/usr/bin/env bash
# Configures with a preset of CMakePresets.json and builds: `scripts/build.sh [--preset NAME] [DIR]
# [CMAKE OPTIONS...]`. The preset is release unless named; the folder is the preset's own (build/
# for release, build-NAME/ for the others) unless given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset=release
if [ "${1:-}" = --preset ]; then
  preset="$2"
  shift 2
fi
if [ "$preset" = release ]; then
  dir="$root/build"
else
  dir="$root/build-$preset"
fi
if [ $# -gt 0 ]; then
  dir="$1"
  shift
fi
cmake -S "$root" --preset "$preset" -B "$dir" "$@"
cmake --build "$dir" --parallel "$(nproc)"
