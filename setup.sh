#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing) and
# builds everything into build/. With SALVIX_SANITIZE=address,undefined (or
# thread) in the environment it builds everything for those sanitizers into a
# folder of its own, build-asan/ (build-tsan/), and leaves build/ alone.
set -euo pipefail
cd "$(dirname "$0")"

PAQUETES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev
  libgtest-dev libgmock-dev
  libssl-dev zlib1g-dev libzstd-dev libzip-dev librsync-dev libsqlite3-dev libcpp-httplib-dev
  clang libclang-rt-14-dev clang-format ccache
  xvfb x11-utils xauth
)

faltan=()
for p in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltan+=("$p")
  fi
done
if [ ${#faltan[@]} -gt 0 ]; then
  echo "setup: installing ${faltan[*]}"
  # sudo resets the environment: the variable goes through env, after sudo,
  # so that no package stops to ask a question of a run without a terminal.
  como=(env DEBIAN_FRONTEND=noninteractive)
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: these packages are missing: ${faltan[*]}" >&2
      echo "setup: installing them needs root, and sudo is not installed; run this script as root" >&2
      echo "setup: or install them yourself: apt-get install ${faltan[*]}" >&2
      exit 1
    fi
    como=(sudo "${como[@]}")
  fi
  "${como[@]}" apt-get update -qq
  "${como[@]}" apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi

# Under continuous integration (CI=true) every warning is an error.
opciones=()
if [ "${CI:-}" = true ]; then
  opciones+=(-DSALVIX_WERROR=ON)
fi
# The folder of each configuration, the same as .ci/saneadores.sh says for
# test.sh (this script stands alone: it is run before anything else exists).
carpeta=build
if [ -n "${SALVIX_SANITIZE:-}" ]; then
  opciones+=("-DSALVIX_SANITIZE=$SALVIX_SANITIZE")
  carpeta=build-asan
  [ "$SALVIX_SANITIZE" != thread ] || carpeta=build-tsan
fi
if [ ! -f "$carpeta/build.ninja" ]; then
  cmake -S . -B "$carpeta" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opciones[@]}"
fi
cmake --build "$carpeta" --parallel "$(nproc)"
