# Small helpers so that a folder's sources, tests and benchmarks join the build without anyone
# editing a list: every .cpp file under a library's folder is part of that library.

# kvlma_library(NAME [DIR folder] [EXCLUDE folder...] [PUBLIC lib...] [PRIVATE lib...])
# A static library of every .cpp below the current folder, or below its sub-folder DIR, except
# those in the EXCLUDE sub-folders (an interface library while it has none). Headers are included
# from the project root: #include "engine/scene/Node.h".
function(kvlma_library name)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${dir}/${excluded}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
endfunction()

# kvlma_test_suite(NAME LABEL [LIBS lib...])
# One GoogleTest executable of every .cpp below the current folder; each test is registered on its
# own so that it runs in a process of its own, and every test carries the label.
function(kvlma_test_suite name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE kvlma_test_support ${ARG_LIBS})
  # Tests never reach outside this machine: a request to the built-in server addresses goes to a
  # closed port on the loopback instead. Tests that talk to a server start their own.
  gtest_discover_tests(${name}_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "KVLMA_GAME_SERVER=http://127.0.0.1:9/;KVLMA_ASSET_SERVER=http://127.0.0.1:9/")
endfunction()

# kvlma_benchmark(NAME SOURCES... [LIBS lib...])
function(kvlma_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
endfunction()
