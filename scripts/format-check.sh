#!/usr/bin/env bash
# Fails when a tracked C++ file is not formatted as .clang-format says; lists each place that
# differs. Formats nothing: run `clang-format -i FILE` on what it names.
set -euo pipefail
cd "$(dirname "$0")/.."
format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" >/dev/null; then
  echo "format-check: $format is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
  echo "format-check: no C++ files are tracked" >&2
  exit 2
fi
if printf '%s\0' "${files[@]}" | xargs -0 -n 64 "$format" --dry-run -Werror --style=file; then
  echo "format-check: ${#files[@]} files are formatted"
else
  echo "format-check: some files are not formatted (see above)" >&2
  exit 1
fi
