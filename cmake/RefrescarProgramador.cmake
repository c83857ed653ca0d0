# Run after every link of Programador (cmake -DPROGRAMA=... -DINSTALADO=... -P).
#
# The first-run wizard renames the program folder's Programador to
# ProgramadorSALVIX and installs that file as the scheduler's unit; the next
# build links Programador again beside it. Without this step the unit would go
# on running the program of the build that set it up. Here an installed
# ProgramadorSALVIX that differs from the new Programador is replaced in one
# rename (a scheduler still running keeps the file it started from), and a
# unit of this very file that is running is restarted without waiting (its
# stop lets running and shut-down copies finish).
#
# The unit folder and systemctl are those of the scheduler's installer:
# SALVIX_UNIDADES_SYSTEMD and SALVIX_SYSTEMCTL override them. Nothing here
# fails the build: what could not be done is said, with how to do it by hand.

if(NOT DEFINED PROGRAMA OR NOT DEFINED INSTALADO)
  message(FATAL_ERROR "RefrescarProgramador: faltan PROGRAMA o INSTALADO")
endif()
if(NOT EXISTS "${INSTALADO}")
  return()
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${PROGRAMA}" "${INSTALADO}" RESULT_VARIABLE distintos)
if(distintos EQUAL 0)
  return()
endif()

get_filename_component(carpeta "${INSTALADO}" DIRECTORY)
set(nuevo "${carpeta}/.ProgramadorSALVIX.nuevo")
file(REMOVE "${nuevo}")
# The copy keeps the program's permissions: the installer accepts only a
# program no other account can write.
file(COPY_FILE "${PROGRAMA}" "${nuevo}" RESULT fallo)
if(fallo)
  message(WARNING "No se pudo actualizar ${INSTALADO}: ${fallo}. Ejecute de nuevo el asistente de configuración "
                  "con el programador de tareas marcado.")
  return()
endif()
file(RENAME "${nuevo}" "${INSTALADO}" RESULT fallo)
if(fallo)
  file(REMOVE "${nuevo}")
  message(WARNING "No se pudo actualizar ${INSTALADO}: ${fallo}.")
  return()
endif()
message(STATUS "ProgramadorSALVIX actualizado con el Programador de esta compilación")

execute_process(COMMAND id -u OUTPUT_VARIABLE cuenta OUTPUT_STRIP_TRAILING_WHITESPACE)
set(usuario "--user")
if(cuenta STREQUAL "0")
  set(usuario "")
endif()
if(DEFINED ENV{SALVIX_UNIDADES_SYSTEMD} AND NOT "$ENV{SALVIX_UNIDADES_SYSTEMD}" STREQUAL "")
  set(unidades "$ENV{SALVIX_UNIDADES_SYSTEMD}")
elseif(usuario STREQUAL "")
  set(unidades "/etc/systemd/system")
elseif(DEFINED ENV{XDG_CONFIG_HOME} AND IS_ABSOLUTE "$ENV{XDG_CONFIG_HOME}")
  set(unidades "$ENV{XDG_CONFIG_HOME}/systemd/user")
else()
  set(unidades "$ENV{HOME}/.config/systemd/user")
endif()
set(unidad "${unidades}/ProgramadorSALVIX.service")
if(NOT EXISTS "${unidad}")
  return()
endif()
file(STRINGS "${unidad}" arranque REGEX "^ExecStart=")
string(REPLACE "\\\\" "\\" arranque "${arranque}")
if(NOT arranque STREQUAL "ExecStart=\"${INSTALADO}\"")
  return()
endif()

set(systemctl "/usr/bin/systemctl")
if(DEFINED ENV{SALVIX_SYSTEMCTL} AND NOT "$ENV{SALVIX_SYSTEMCTL}" STREQUAL "")
  set(systemctl "$ENV{SALVIX_SYSTEMCTL}")
endif()
execute_process(COMMAND "${systemctl}" ${usuario} --no-block try-restart ProgramadorSALVIX.service
                RESULT_VARIABLE resultado ERROR_VARIABLE errores OUTPUT_QUIET ERROR_STRIP_TRAILING_WHITESPACE)
if(resultado EQUAL 0)
  message(STATUS "ProgramadorSALVIX.service reiniciado si estaba en marcha")
else()
  string(REPLACE "\n" " " errores "${errores}")
  message(STATUS "No se pudo reiniciar ProgramadorSALVIX.service (${errores}): si el programador se ejecuta a mano, "
                 "deténgalo y vuelva a iniciarlo con ${INSTALADO}")
endif()
