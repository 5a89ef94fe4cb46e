#!/usr/bin/env bash
# Sets everything up, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
if [ -x "$root/build/app/mosaikon" ]; then
  exec "$root/build/app/mosaikon" "$@"
fi
# Until the window exists: grow one random quilt headless and show it.
exec "$root/build/render/mosaikon-render" --info "$@"
