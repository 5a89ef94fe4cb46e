#!/usr/bin/env bash
# Formats the project's own C++ sources (every .cpp and .h git knows or would add, never a build
# folder) with the root .clang-format. `scripts/format.sh` rewrites the files that are off;
# `scripts/format.sh --check` changes nothing, lists the files that are off and fails when there
# is one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mode=fix
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

# The version is fixed: another clang-format may lay out the same code differently.
format=clang-format-14
command -v "$format" >/dev/null || "$root/scripts/setup.sh" clang-format-14

# Tracked files and new ones not yet added, never what .gitignore leaves out (the build folders).
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
  sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
mapfile -t off < <(printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" sh -c \
  'for f; do "$0" --style=file "$f" | cmp -s - "$f" || echo "$f"; done' "$format" | sort)

if [ ${#off[@]} -eq 0 ]; then
  echo "format.sh: all ${#files[@]} files are formatted"
  exit 0
fi
if [ "$mode" = check ]; then
  echo "format.sh: ${#off[@]} of ${#files[@]} files are off the .clang-format (scripts/format.sh fixes them):" >&2
  printf '  %s\n' "${off[@]}" >&2
  exit 1
fi
"$format" --style=file -i "${off[@]}"
echo "format.sh: formatted ${#off[@]} files:"
printf '  %s\n' "${off[@]}"
