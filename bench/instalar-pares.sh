#!/bin/sh
# Installs the tools the benchmark compares against (restic and borg) from
# the distribution's packages, when they are missing. Needs root (or sudo).
set -eu

falta=""
command -v restic >/dev/null 2>&1 || falta="$falta restic"
command -v borg >/dev/null 2>&1 || falta="$falta borgbackup"
[ -z "$falta" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    apt_get="apt-get"
elif command -v sudo >/dev/null 2>&1; then
    apt_get="sudo apt-get"
else
    echo "instalar-pares: hacen falta permisos de administrador para instalar:$falta" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
$apt_get update -qq
# shellcheck disable=SC2086
$apt_get install -y -qq --no-install-recommends $falta
