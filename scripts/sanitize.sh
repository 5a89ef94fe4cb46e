#!/usr/bin/env bash
# Builds the core, the renderer and their tests (everything but the Qt program) under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them; then under ThreadSanitizer the
# deep renderer's tests, where the threads share the grid, the commands' tests, whose deep
# picture task is followed from another thread, Deep View's and the history's, whose growth and
# writer run on threads of their own, Explore's, and the renderer's tests, which hold the deep
# run's progress loop, its cancel and the interrupts (the renderer they start is built so too),
# and the io tests, whose PNG encoder deflates its bands on worker threads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DMOSAIKON_SANITIZE=ON \
  -DMOSAIKON_BUILD_APP=OFF -DMOSAIKON_BUILD_BENCH=OFF
ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$(nproc)"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOSAIKON_SANITIZE_THREAD=ON -DMOSAIKON_BUILD_APP=OFF -DMOSAIKON_BUILD_BENCH=OFF
cmake --build "$root/build-tsan" --parallel "$(nproc)" --target deep_tests commands_tests \
  deep_view_tests history_tests render_tests render_deep_interrupt_test io_tests explore_tests \
  render_sheet_test
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/io/io_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/deep/deep_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/commands/commands_tests"
# Deep View's growth on its worker threads, and the history's writer thread.
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/deep_view/deep_view_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/history/history_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/render/render_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/render/render_deep_interrupt_test"
# The Explore sheet's workers and the thread that follows them.
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/explore/explore_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/render/render_sheet_test"
