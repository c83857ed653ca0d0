#!/usr/bin/env bash
# Builds fuzz_png with clang and the sanitizers in build-fuzz/, writes its seed corpus and runs it for at most
# the given number of seconds. Fails on any crash, hang, leak or sanitizer report (the finding is kept in
# build-fuzz/fuzz/png-hallazgos/).
#   fuzz/run-fuzz.sh <seconds>
set -euo pipefail
segundos="${1:?usage: $0 <seconds>}"
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="$raiz/build-fuzz"

cmake -S "$raiz" -B "$build" -G Ninja -DSALVIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
cmake --build "$build" --target fuzz_png fuzz_png_semillas --parallel 4

semillas="$build/fuzz/png-semillas"
corpus="$build/fuzz/png-corpus"
hallazgos="$build/fuzz/png-hallazgos"
rm -rf "$semillas"
mkdir -p "$semillas" "$corpus" "$hallazgos"
"$build/bin/fuzz_png_semillas" "$semillas"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$build/bin/fuzz_png" -max_total_time="$segundos" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="$raiz/fuzz/png.dict" -artifact_prefix="$hallazgos/" -print_final_stats=1 "$corpus" "$semillas"
