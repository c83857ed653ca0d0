#!/usr/bin/env bash
# Builds when needed and runs the whole test suite headless. With
# SALVIX_SANITIZE=address,undefined (or thread) it builds and runs it under
# those sanitizers, in build-asan/ (build-tsan/); any report fails its test.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
export QT_QPA_PLATFORM=offscreen
# shellcheck source=.ci/saneadores.sh
. .ci/saneadores.sh
ctest --test-dir "$carpeta" --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
