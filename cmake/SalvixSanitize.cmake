# SALVIX_SANITIZE: the sanitizers every target of the tree is built with, as
# the compiler's -fsanitize list: "address,undefined" or "thread" (the two
# cannot share a build). Each configuration wants its own build folder
# (build-asan/, build-tsan/): the instrumented objects are not the plain ones.
# Any report ends the process with an error, so that a test with one fails.
set(SALVIX_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread; empty for none")
set_property(CACHE SALVIX_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")

if(SALVIX_SANITIZE)
  string(REPLACE "," ";" _salvix_pedidos "${SALVIX_SANITIZE}")
  foreach(s ${_salvix_pedidos})
    if(NOT s MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "SALVIX_SANITIZE: unknown sanitizer '${s}' (address, undefined or thread)")
    endif()
  endforeach()
  if("thread" IN_LIST _salvix_pedidos AND "address" IN_LIST _salvix_pedidos)
    message(FATAL_ERROR "SALVIX_SANITIZE: thread and address cannot share a build")
  endif()
  set(_salvix_saneamiento -fsanitize=${SALVIX_SANITIZE} -fno-omit-frame-pointer)
  if("undefined" IN_LIST _salvix_pedidos)
    # A finding of the undefined-behaviour checks aborts like the others
    # instead of printing and going on.
    list(APPEND _salvix_saneamiento -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_salvix_saneamiento})
  add_link_options(${_salvix_saneamiento})
endif()

# SALVIX_WERROR: every warning of the project's own code is an error. The
# continuous integration builds with it; a developer's build may keep them
# as warnings while working.
option(SALVIX_WERROR "Treat the project's warnings as errors" OFF)
