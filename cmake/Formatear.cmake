# Formats the tracked C++ sources with the repository's .clang-format, or with
# -DCOMPROBAR=ON only checks them: every file that would change is named and
# the script fails. Run by the targets `format` and `format-check`.
#   cmake -DRAIZ=<source tree> -DCLANG_FORMAT=<program> [-DCOMPROBAR=ON] -P Formatear.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND git ls-files -- "*.cpp" "*.h"
  WORKING_DIRECTORY "${RAIZ}" OUTPUT_VARIABLE lista RESULT_VARIABLE resultado)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "format: git ls-files failed in ${RAIZ}")
endif()
# One name a line (git quotes a name that holds a newline, which no source does).
string(REPLACE "\n" ";" archivos "${lista}")
list(FILTER archivos EXCLUDE REGEX "^$")
if(COMPROBAR)
  set(modo --dry-run --Werror)
else()
  set(modo -i)
endif()
# In groups, so that no command line grows past the system's limit.
set(grupo "")
set(fallo FALSE)
list(LENGTH archivos total)
set(n 0)
foreach(a ${archivos})
  list(APPEND grupo "${a}")
  math(EXPR n "${n} + 1")
  list(LENGTH grupo tam)
  if(tam EQUAL 200 OR n EQUAL total)
    execute_process(COMMAND "${CLANG_FORMAT}" ${modo} ${grupo}
      WORKING_DIRECTORY "${RAIZ}" RESULT_VARIABLE r)
    if(NOT r EQUAL 0)
      set(fallo TRUE)
    endif()
    set(grupo "")
  endif()
endforeach()
if(fallo)
  if(COMPROBAR)
    message(FATAL_ERROR "format: the files above drift from .clang-format; `cmake --build build --target format` formats them")
  endif()
  message(FATAL_ERROR "format: clang-format failed")
endif()
