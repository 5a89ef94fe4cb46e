#!/usr/bin/env bash
# Builds the core, the renderer and their tests (everything but the Qt program) under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them; then under ThreadSanitizer the
# deep renderer's tests, where the threads share the grid, the commands' tests, whose deep
# picture task is followed from another thread, Deep View's and the history's, whose growth and
# writer run on threads of their own, Explore's, and the renderer's tests, which hold the deep
# run's progress loop, its cancel and the interrupts (the renderer they start is built so too),
# and the io tests, whose PNG encoder deflates its bands on worker threads. Both builds come from
# the presets of the same names, every warning an error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --preset sanitize "$root/build-sanitize" -DMOSAIKON_WERROR=ON
ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$(nproc)"
cmake -S "$root" --preset tsan -B "$root/build-tsan" -DMOSAIKON_WERROR=ON
cmake --build "$root/build-tsan" --parallel "$(nproc)" --target records_tests deep_tests commands_tests \
  deep_view_tests history_tests render_tests render_deep_interrupt_test io_tests explore_tests \
  render_sheet_test render_journey_interrupt_test
# The worker thread the deep picture task, Deep View and Explore start their work on.
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/records/records_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/io/io_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/deep/deep_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/commands/commands_tests"
# Deep View's growth on its worker threads, and the history's writer thread.
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/deep_view/deep_view_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/history/history_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/render/render_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/render/render_deep_interrupt_test"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/render/render_journey_interrupt_test"
# The Explore sheet's workers and the thread that follows them.
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/explore/explore_tests"
TSAN_OPTIONS="halt_on_error=1" "$root/build-tsan/tests/render/render_sheet_test"
