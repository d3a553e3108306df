#!/usr/bin/env bash
# Every C and C++ file of the repository as the root's .clang-format lays it
# out. One pinned clang-format (Debian's clang-format-14; other releases lay
# out some lines differently), so that the check means the same everywhere.
#   bash scripts/ci-format.sh         check, listing the files that differ
#   bash scripts/ci-format.sh --fix   rewrite them in place
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"

format=${QM_CLANG_FORMAT:-clang-format-14}
cd "$root"
if ! command -v "$format" >/dev/null; then
  echo "format: $format not found (Debian: clang-format-14)" >&2
  exit 1
fi
# The files git tracks. Listed apart from the loop, so that a failed listing
# (no git, not a work tree, an owner git refuses) stops the stage instead of
# leaving it nothing to check.
if ! listing=$(git ls-files -- '*.c' '*.cpp' '*.h'); then
  echo "format: git could not list the repository's files (Debian: git)" >&2
  exit 1
fi
files=()
[ -z "$listing" ] || mapfile -t files <<<"$listing"
if [ ${#files[@]} -eq 0 ]; then
  echo "format: git lists no C or C++ files in $root: nothing to check" >&2
  exit 1
fi
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit 0
fi

stage_begin format "${#files[@]} C and C++ files against .clang-format ($format)"
unformatted=()
for f in "${files[@]}"; do
  "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "${#unformatted[@]} files differ from .clang-format: bash scripts/ci-format.sh --fix" >&2
  exit 1
fi
stage_end
