#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says, with clang-format 14
# (another version formats some constructs differently). Names each file that is not, with the
# lines that differ, and fails; changes nothing.
#   bash scripts/check-format.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

require_packages clang-format-14 git
cd "$repo"
if ! git ls-files -z -- '*.cpp' '*.hpp' | xargs -0 clang-format-14 --dry-run -Werror; then
  echo "check-format: the files above are not formatted (clang-format-14 -i FILE formats one)" >&2
  exit 1
fi
echo "check-format: every tracked C++ file is formatted" >&2
