# Small helpers so every folder declares its library and tests the same way.
include_guard(GLOBAL)

# gantry_add_tests(<name> LIBS <libs...> [ENV <VAR=value...>])
# Builds every tests/*_test.cpp of the calling folder into one GoogleTest program and registers its cases.
function(gantry_add_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    GANTRY_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    GANTRY_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENV}" TIMEOUT 120)
endfunction()

# gantry_glob_sources(<var> <dir>): the .cpp files of one source folder. New files join the build at the next
# configure on their own, so several people can add files to one library without touching its list.
function(gantry_glob_sources var dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# gantry_component_library(<target> <alias> <dir> [TYPE STATIC|SHARED|MODULE] [OUTPUT <name>] LIBS <...>)
# A library from <dir>/src/*.cpp with public headers in <dir>/include; nothing is declared while <dir>/src is
# still empty, so a folder can join the build file by file.
function(gantry_component_library target alias dir)
  cmake_parse_arguments(ARG "" "TYPE;OUTPUT" "LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_TYPE)
    set(ARG_TYPE STATIC)
  endif()
  gantry_glob_sources(sources ${dir}/src)
  if(NOT sources)
    return()
  endif()
  add_library(${target} ${ARG_TYPE} ${sources})
  if(NOT ARG_TYPE STREQUAL "MODULE")
    add_library(${alias} ALIAS ${target})
  endif()
  if(EXISTS ${dir}/include)
    target_include_directories(${target} PUBLIC ${dir}/include)
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(ARG_OUTPUT)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT})
  endif()
endfunction()
