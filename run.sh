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

# Makes the account on the embedded service with a new password and writes
# the installation with it; the password is printed this once only.
preparar() {
  local repositorio clave
  repositorio=$("$INSTALAR" repositorio)
  clave=$("$INSTALAR" clave)
  # The password travels on standard input only, never on a command line.
  printf '%s\n' "$clave" | "$BIN/salvix-servidor" cuenta --repositorio "$repositorio" --usuario "$USUARIO" --cuota "$CUOTA"
  printf '%s\n' "$clave" | "$INSTALAR" instalar --comun "$COMUN" --usuario "$USUARIO"
  echo "Salvix: instalación preparada en $COMUN"
  echo "  código de usuario: $USUARIO"
  echo "  contraseña:        $clave   (sólo se muestra esta vez)"
  unset clave
}

if usuario=$("$INSTALAR" estado); then
  if "$INSTALAR" comprobar 2>/dev/null; then
    echo "Salvix: se usa la instalación existente (código de usuario: $usuario)."
  else
    repositorio=$("$INSTALAR" repositorio)
    echo "Salvix: la cuenta \"$usuario\" de la instalación existente no inicia sesión en el servicio integrado"
    echo "  ($repositorio: ¿se borró esa carpeta o la cuenta?)."
    respuesta=n
    if [ -t 0 ]; then
      read -r -p "¿Crear de nuevo la cuenta con una contraseña nueva? [s/N] " respuesta || respuesta=n
    fi
    case "$respuesta" in
      [sS]*)
        USUARIO="$usuario"
        preparar
        ;;
      *)
        echo "Salvix: no se ha cambiado nada; el inicio de sesión será rechazado."
        echo "  Para crear de nuevo la cuenta, ejecute ./run.sh desde un terminal y responda \"s\"."
        ;;
    esac
  fi
else
  preparar
fi

exec "$BIN/bqz"
