#!/usr/bin/env bash
# Installs what is missing and builds (./setup.sh), makes sure the embedded
# service has the account "salvix" (its password is printed once, when it is
# made), then starts bqz. The workstation's installation is the first-run
# wizard's: bqz shows it while build/bin has no slave.ini.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

BIN="$PWD/build/bin"
INSTALAR="$BIN/salvix-instalar"
USUARIO="salvix"
CUOTA=10000000000

# Makes (or remakes) the account on the embedded service with a new
# password; the password is printed this once only.
crear_cuenta() {
  local repositorio clave
  repositorio=$("$INSTALAR" repositorio)
  clave=$("$INSTALAR" clave)
  # The password travels on standard input only, never on a command line.
  printf '%s\n' "$clave" | "$BIN/salvix-servidor" cuenta --repositorio "$repositorio" --usuario "$USUARIO" --cuota "$CUOTA"
  echo "Salvix: cuenta del servicio integrado preparada"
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
        crear_cuenta
        echo "  Escríbala en el inicio de sesión de Salvix."
        ;;
      *)
        echo "Salvix: no se ha cambiado nada; el inicio de sesión será rechazado."
        echo "  Para crear de nuevo la cuenta, ejecute ./run.sh desde un terminal y responda \"s\"."
        ;;
    esac
  fi
elif "$INSTALAR" existe --usuario "$USUARIO"; then
  echo "Salvix: este equipo aún no está configurado; se abre el asistente de configuración inicial."
  echo "  código de usuario: $USUARIO   (la contraseña se mostró al crear la cuenta; README.md explica cómo cambiarla)"
else
  crear_cuenta
  echo "Salvix: se abre el asistente de configuración inicial; valide en él esta cuenta."
fi

exec "$BIN/bqz"
