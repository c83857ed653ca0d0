#!/usr/bin/env bash
# Builds when needed and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
