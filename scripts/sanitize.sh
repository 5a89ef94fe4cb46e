#!/usr/bin/env bash
# Builds the core, the renderer and their tests (everything but the Qt program) under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DMOSAIKON_SANITIZE=ON \
  -DMOSAIKON_BUILD_APP=OFF -DMOSAIKON_BUILD_BENCH=OFF
ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$(nproc)"
