# cmake -DORIGEN=<file> -DDESTINO=<file> -P CopiarSiFalta.cmake
# Copies the template only when the target is missing: the program folder
# may be an installation's common data folder, whose master.ini must survive
# every rebuild.
if(NOT EXISTS "${DESTINO}")
  get_filename_component(carpeta "${DESTINO}" DIRECTORY)
  file(MAKE_DIRECTORY "${carpeta}")
  file(COPY_FILE "${ORIGEN}" "${DESTINO}")
endif()
