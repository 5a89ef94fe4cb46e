#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (optimised), libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (the fuzz preset, every warning an error), and runs
# every target side by side for the given seconds (default 60). Exits non-zero when a target
# finds a crash, a leak, a sanitizer report, a hang or a broken check; the input is then in
# build-fuzz/findings/<target>/, to be fixed and kept in tests/fuzz/<target>/ as a regression case.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"

"$root/scripts/setup.sh" clang libclang-rt-dev
cmake -S "$root" --preset fuzz -B "$build" -DMOSAIKON_WERROR=ON >/dev/null
cmake --build "$build" --parallel 8

targets=()
for program in "$build"/tests/fuzz/*_fuzz; do
  targets+=("$(basename "$program" _fuzz)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets were built" >&2
  exit 1
fi

# New inputs go to build-fuzz/corpus/<target>/ and grow there from run to run; the checked-in
# seeds and regression cases are only read.
pids=()
for name in "${targets[@]}"; do
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  "$build/tests/fuzz/${name}_fuzz" "$build/corpus/$name" "$root/tests/fuzz/$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$name/" \
    >"$build/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for k in "${!targets[@]}"; do
  name="${targets[$k]}"
  if wait "${pids[$k]}"; then
    result="no finding"
  else
    result="FINDING (see $build/$name.log and $build/findings/$name/)"
    status=1
  fi
  # The last status line holds coverage and corpus; the final stats the inputs run.
  last="$(grep -E '^#[0-9]+' "$build/$name.log" | tail -n 1 || true)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -n 1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/$name.log" | tail -n 1)"
  echo "$name: $result; ${runs:-?} inputs, ${rate:-?} a second; ${last:-no status line}"
  if [ "$result" != "no finding" ]; then
    tail -n 40 "$build/$name.log" >&2
  fi
done
exit "$status"
