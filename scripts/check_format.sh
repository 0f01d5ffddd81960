#!/bin/sh
# Fails when a C++ source or header of the tree differs from what clang-format
# (Debian's version 14, with the settings in .clang-format) makes of it.
# With --fix the files are formatted in place instead.
set -e
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "clang-format not found: run scripts/deps.sh" >&2
  exit 1
fi
files=$(git ls-files '*.h' '*.cpp' '*.c')
if [ "${1:-}" = "--fix" ]; then
  echo "$files" | xargs "$format" -i
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! echo "$files" | xargs "$format" --dry-run --Werror 2> "$log"; then
  grep -E '^[^ ].*(warning|error):' "$log" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "run scripts/check_format.sh --fix" >&2
  exit 1
fi
echo "all $(echo "$files" | wc -l) files formatted"
