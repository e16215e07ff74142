#!/usr/bin/env bash
# Builds everything and runs every test except the full exhaustive scan (ctest -L exhaustive in
# build/ runs that one).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

require_build_tools
build
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" -LE exhaustive
