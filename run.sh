#!/usr/bin/env bash
# Installs what is missing and builds (./setup.sh), prepares this
# workstation's installation the first time (an account on the embedded
# service and the common data folder under the user's data home), then
# starts bqz.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

BIN="$PWD/build/bin"
INSTALAR="$BIN/salvix-instalar"
COMUN="${XDG_DATA_HOME:-$HOME/.local/share}/salvix"
USUARIO="salvix"
CUOTA=10000000000

if usuario=$("$INSTALAR" estado); then
  echo "Salvix: se usa la instalación existente (código de usuario: $usuario)."
else
  repositorio=$("$INSTALAR" repositorio)
  clave=$("$INSTALAR" clave)
  # The password travels on standard input only, never on a command line.
  printf '%s\n' "$clave" | "$BIN/salvix-servidor" cuenta --repositorio "$repositorio" --usuario "$USUARIO" --cuota "$CUOTA"
  printf '%s\n' "$clave" | "$INSTALAR" instalar --comun "$COMUN" --usuario "$USUARIO"
  echo "Salvix: instalación preparada en $COMUN"
  echo "  código de usuario: $USUARIO"
  echo "  contraseña:        $clave   (sólo se muestra esta vez)"
  unset clave
fi

exec "$BIN/bqz"
