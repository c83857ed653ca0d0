#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers in build-fuzz/, writes their seed corpora and runs each
# in turn, the given number of seconds split between them (at least 10 s each). Every target runs even after
# another found something; the script fails when any of them reported a crash, hang, leak or sanitizer finding
# (each finding is kept in build-fuzz/fuzz/<target>-hallazgos/).
#   fuzz/run-fuzz.sh <seconds>
set -euo pipefail
segundos="${1:?usage: $0 <seconds>}"
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="$raiz/build-fuzz"

# target, corpus kind for fuzz_semillas ("png": fuzz_png_semillas), longest input, per-input timeout in seconds,
# dictionary. The timeout is wall-clock time on a machine that may be loaded; each harness keeps the processor
# time of its slowest legal input of that length to a few seconds under the sanitizers (fuzz_png skips the
# pictures and texts that would cost more), so the timeout leaves a wide margin and only a real hang trips it.
objetivos=(
  "png png 65536 60 png.dict"
  "ini ini 8192 60 -"
  "catalogo catalogo 65536 60 -"
  "respuestas respuestas 16384 60 -"
  "extendidos extendidos 16384 60 -"
)
porObjetivo=$((segundos / ${#objetivos[@]}))
((porObjetivo >= 10)) || porObjetivo=10

cmake -S "$raiz" -B "$build" -G Ninja -DSALVIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
cmake --build "$build" --target fuzz_png fuzz_png_semillas fuzz_ini fuzz_catalogo fuzz_respuestas fuzz_extendidos \
  fuzz_semillas \
  --parallel 4

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

fallidos=()
for objetivo in "${objetivos[@]}"; do
  read -r nombre tipo maximo espera diccionario <<<"$objetivo"
  semillas="$build/fuzz/$nombre-semillas"
  corpus="$build/fuzz/$nombre-corpus"
  hallazgos="$build/fuzz/$nombre-hallazgos"
  rm -rf "$semillas"
  mkdir -p "$semillas" "$corpus" "$hallazgos"
  if [[ $tipo == png ]]; then
    "$build/bin/fuzz_png_semillas" "$semillas"
  else
    "$build/bin/fuzz_semillas" "$tipo" "$semillas"
  fi
  opciones=(-max_total_time="$porObjetivo" -timeout="$espera" -rss_limit_mb=2048 -max_len="$maximo"
    -artifact_prefix="$hallazgos/" -print_final_stats=1)
  [[ $diccionario == - ]] || opciones+=(-dict="$raiz/fuzz/$diccionario")
  echo "=== fuzz_$nombre: $porObjetivo s"
  if ! "$build/bin/fuzz_$nombre" "${opciones[@]}" "$corpus" "$semillas"; then
    fallidos+=("fuzz_$nombre")
  fi
done

if ((${#fallidos[@]})); then
  echo "findings in: ${fallidos[*]} (see $build/fuzz/*-hallazgos/)" >&2
  exit 1
fi
echo "no findings"
