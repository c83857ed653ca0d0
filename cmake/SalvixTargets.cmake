# Shared build settings of every target of the project.
set(SALVIX_WARNINGS -Wall -Wextra -Wpedantic -Wformat=2 -Wnon-virtual-dtor -Woverloaded-virtual)
if(SALVIX_WERROR)
  list(APPEND SALVIX_WARNINGS -Werror)
endif()

function(salvix_defaults target)
  target_compile_options(${target} PRIVATE ${SALVIX_WARNINGS})
  target_compile_definitions(${target} PRIVATE QT_NO_FOREACH)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/interfaces)
endfunction()

# salvix_library(NAME [SHARED] SOURCES ... LIBS ...)
function(salvix_library name)
  cmake_parse_arguments(A "SHARED" "" "SOURCES;LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  salvix_defaults(${name})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# salvix_test(NAME SOURCES ... LIBS ... [WIDGETS])
# A GoogleTest executable whose cases become separate CTest tests. Every case
# runs with its own temporary HOME and XDG folders (see testsupport/TestMain.cpp)
# and on the offscreen platform; testsupport/Archivos.h names the build's
# program folder and the source tree.
function(salvix_test name)
  cmake_parse_arguments(A "WIDGETS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  salvix_defaults(${name})
  if(A_WIDGETS)
    target_link_libraries(${name} PRIVATE ${A_LIBS} salvix_testsupport_widgets)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} salvix_testsupport)
  endif()
  # A test that links the library's request channel may reach the endpoint
  # `local`: it gets the embedded service at start, as the programs do.
  set(enlaces "")
  foreach(lib ${A_LIBS})
    _salvix_collect_links(${lib} enlaces)
  endforeach()
  if("nuvex_sala_canal" IN_LIST enlaces)
    target_link_libraries(${name} PRIVATE salvix_testsupport_servicio)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # An instrumented build runs several times slower: its deadlines, hang
  # guards all, grow with it.
  set(descubrimiento 60)
  if(SALVIX_SANITIZE MATCHES "thread")
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 10")
    set(descubrimiento 300)
  elseif(SALVIX_SANITIZE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
    set(descubrimiento 240)
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT ${descubrimiento}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT ${A_TIMEOUT})
endfunction()

# Fails the configure step when a target that must stay display-free links Qt
# Widgets, directly or through another target of the project.
function(_salvix_collect_links target out)
  set(seen ${${out}})
  if(NOT TARGET ${target})
    set(${out} ${seen} PARENT_SCOPE)
    return()
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  list(FIND seen ${target} found)
  if(NOT found EQUAL -1)
    set(${out} ${seen} PARENT_SCOPE)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(type ${target} TYPE)
  set(libs "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(l ${target} LINK_LIBRARIES)
    if(l)
      list(APPEND libs ${l})
    endif()
  endif()
  get_target_property(il ${target} INTERFACE_LINK_LIBRARIES)
  if(il)
    list(APPEND libs ${il})
  endif()
  foreach(lib ${libs})
    if(TARGET ${lib})
      _salvix_collect_links(${lib} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(salvix_check_no_widgets)
  foreach(t ${ARGN})
    if(TARGET ${t})
      set(all "")
      _salvix_collect_links(${t} all)
      foreach(dep ${all})
        if(dep MATCHES "Qt6::Widgets|Qt::Widgets|Qt6::WidgetsPrivate")
          message(FATAL_ERROR "${t} must not link Qt Widgets (reached through its dependencies)")
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# salvix_pictures(<target> <folder> <pattern>...): copies the files matching
# the patterns into <folder> of the program folder ("." for the folder
# itself) whenever `target` is built.
function(salvix_pictures target carpeta)
  file(GLOB files CONFIGURE_DEPENDS ${ARGN})
  string(MAKE_C_IDENTIFIER "${target}_${carpeta}_imagenes" nombre)
  add_custom_target(${nombre} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SALVIX_BIN_DIR}/${carpeta}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${SALVIX_BIN_DIR}/${carpeta}/
    VERBATIM)
  add_dependencies(${target} ${nombre})
endfunction()

# The rooms of bqz, lowest first: each includes only the rooms before it.
set(SALVIX_ORDEN_CLIENTE "client rooms: controls, core, workspace, setup, then app (the program and its wiring)")

# salvix_check_includes(<target> ORDEN <text> PROHIBIDOS <prefix>...): fails
# the build of <target> when a source or test of its folder includes a header
# under one of the prefixes (the layers above it). The check runs again
# whenever one of those files changes, so an upward include never builds.
set(SALVIX_REVISAR_INCLUSIONES ${CMAKE_CURRENT_LIST_DIR}/RevisarInclusiones.cmake)
function(salvix_check_includes target)
  cmake_parse_arguments(A "" "ORDEN" "PROHIBIDOS" ${ARGN})
  file(GLOB_RECURSE archivos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lista ${CMAKE_CURRENT_BINARY_DIR}/${target}_inclusiones.txt)
  string(REPLACE ";" "\n" contenido "${archivos}")
  file(CONFIGURE OUTPUT ${lista} CONTENT "${contenido}\n" @ONLY)
  string(REPLACE ";" "|" prohibidos "${A_PROHIBIDOS}")
  set(marca ${CMAKE_CURRENT_BINARY_DIR}/${target}_inclusiones.marca)
  add_custom_command(OUTPUT ${marca}
    COMMAND ${CMAKE_COMMAND} -DLISTA=${lista} -DPROHIBIDOS=${prohibidos} -DOBJETIVO=${target}
            -DORDEN=${A_ORDEN} -DMARCA=${marca} -P ${SALVIX_REVISAR_INCLUSIONES}
    DEPENDS ${archivos} ${lista} ${SALVIX_REVISAR_INCLUSIONES}
    COMMENT "Checking that ${target} includes no higher layer"
    VERBATIM)
  add_custom_target(${target}_inclusiones DEPENDS ${marca})
  add_dependencies(${target} ${target}_inclusiones)
endfunction()
