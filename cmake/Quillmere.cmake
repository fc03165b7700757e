# Shared build rules: warnings, sanitizers, and one library or test
# executable per folder, whose sources are picked up by glob so that
# adding a file needs no edit here.

set(QLM_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(qlm_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QLM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(QLM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzzing build instruments every library, not only the fuzz targets,
# so that the fuzzer sees (and is guided by) what the readers do.
if(QLM_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# qlm_layer(<target> DIR <folder> [DEPS <targets...>] [EXTRA_SOURCES <files...>])
# A static library from every .cpp below DIR (not recursing into folders that
# hold their own layer). Headers are included relative to src/.
function(qlm_layer target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXTRA_SOURCES;EXCLUDE_DIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  foreach(sub ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "/${sub}/")
  endforeach()
  list(APPEND sources ${ARG_EXTRA_SOURCES})
  add_library(${target} STATIC ${sources} ${QLM_ROOT}/cmake/empty.cpp)
  target_include_directories(${target} PUBLIC ${QLM_ROOT}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  qlm_target_options(${target})
endfunction()

# qlm_test_suite(<target> DIR <folder> DEPS <targets...>)
# One GoogleTest executable per layer, registered with CTest.
function(qlm_test_suite target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${QLM_ROOT}/src ${QLM_ROOT}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} qlm_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE QLM_TEST_DATA_DIR="${QLM_ROOT}/tests")
  qlm_target_options(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TZ=UTC;LANG=C.UTF-8;QLM_RESOURCE_DIR=${QLM_ROOT}/resources")
endfunction()
