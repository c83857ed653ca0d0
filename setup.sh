#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing) and
# builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")"

PAQUETES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev
  libssl-dev zlib1g-dev libzip-dev librsync-dev libsqlite3-dev libcpp-httplib-dev
  clang libclang-rt-14-dev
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
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --parallel "$(nproc)"
