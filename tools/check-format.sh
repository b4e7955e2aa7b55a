#!/usr/bin/env bash
# Fails when a C++ file under src/ or tests/ is not in the layout .clang-format
# describes. The tree is written with clang-format 14 (Debian 12's); another
# version may lay out a few lines differently, so 14 is taken when installed.
# Called by tools/test.sh; runs alone too. To mend: clang-format -i <files>.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format
command -v clang-format-14 >/dev/null && format=clang-format-14
command -v "$format" >/dev/null || { echo "check-format.sh: $format is not installed" >&2; exit 1; }
mapfile -d '' files < <(find src tests -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
[ "${#files[@]}" -gt 0 ] || { echo "check-format.sh: no source file found" >&2; exit 1; }
if ! "$format" --dry-run -Werror "${files[@]}"; then
  echo "check-format.sh: the files above are not laid out as .clang-format says;" \
       "run $format -i on them" >&2
  exit 1
fi
echo "check-format.sh: ${#files[@]} files laid out as .clang-format says ($("$format" --version))"
