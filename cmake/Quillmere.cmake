# Shared build rules: warnings, sanitizers, and one library or test
# executable per folder, whose sources are picked up by glob so that
# adding a file needs no edit here.

set(QLM_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(qlm_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QLM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    qlm_process_allocator(${target})
  endif()
endfunction()

# The process allocator of every executable (qlm_target_options calls this
# for each): with QLM_MIMALLOC the executable links the shared libmimalloc
# ahead of the C library, so that its malloc, free, new and delete serve the
# whole process, the libraries it loads later with dlopen included. Nothing
# calls mimalloc by name, and an executable's own code need not call malloc
# or new either, so the library is linked with --no-as-needed: a linker
# that drops the libraries an executable does not use (--as-needed) keeps
# it. The executable's own code sees QLM_MIMALLOC=1 (for what must know the
# allocator: its tests, the memory benchmarks).
set(CMAKE_LINK_LIBRARY_USING_QLM_NO_AS_NEEDED
  "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_QLM_NO_AS_NEEDED_SUPPORTED TRUE)
function(qlm_process_allocator target)
  if(QLM_MIMALLOC)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:QLM_NO_AS_NEEDED,mimalloc>")
    target_compile_definitions(${target} PRIVATE QLM_MIMALLOC=1)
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

# GCC's variable tracking at assignments is a costly part of a compile at
# -O2 -g; it only sharpens where a debugger finds optimised-away locals
# (lines, types and locals stay without it, and the code generated is the
# same). Test, test-support and benchmark code always goes without it; with
# QLM_LIGHT_DEBUG_INFO every target does.
set(QLM_NO_VAR_TRACKING_ASSIGNMENTS $<$<CXX_COMPILER_ID:GNU>:-fno-var-tracking-assignments>)
if(QLM_LIGHT_DEBUG_INFO)
  add_compile_options(${QLM_NO_VAR_TRACKING_ASSIGNMENTS})
endif()
function(qlm_test_code_options target)
  if(NOT QLM_LIGHT_DEBUG_INFO)
    target_compile_options(${target} PRIVATE ${QLM_NO_VAR_TRACKING_ASSIGNMENTS})
  endif()
endfunction()

# The test suites and their support code (not the benchmarks, which time
# optimised code): with QLM_LIGHT_DEBUG_INFO, an optimised build compiles
# them for debugging (-Og) with line tables only (-g1), which makes them
# about a third cheaper to compile. The code they test is compiled as for
# the program; a failure's backtrace still names files and lines.
function(qlm_test_suite_code_options target)
  qlm_test_code_options(${target})
  if(QLM_LIGHT_DEBUG_INFO)
    target_compile_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-Og;-g1>")
  endif()
endfunction()

if(QLM_SPLIT_DWARF)
  add_compile_options(-gsplit-dwarf)
endif()

if(QLM_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QLM_CCACHE_PROGRAM ccache)
  if(QLM_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QLM_CCACHE_PROGRAM})
  endif()
endif()

# Shared layers keep the layering a link error: a layer's library must
# resolve every symbol it uses from the layers it names, when it is linked.
function(qlm_shared_layer_options target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--as-needed)
  endif()
endfunction()

# qlm_include_tree(<target> <folders...>)
# Gives the target an include folder of its own that holds only the headers
# of the folders named (not of the folders below them, which are layers of
# their own): <build>/include/<target>/<path below src/>, each a link to the
# header in the source tree. The tree is the target's one public include
# folder, so a layer sees its own headers and, through the libraries it
# links, those of the layers below it; including a header of a layer above
# it fails to compile. Headers are still included relative to src/
# ("platform/Files.hpp"). The tree is made again whenever CMake runs, and the
# globs make a new or removed header run it at the next build.
cmake_path(SET QLM_SOURCE_ROOT NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../src)
function(qlm_include_tree target)
  set(tree ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${tree})
  foreach(folder ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.hpp)
    foreach(header ${headers})
      file(RELATIVE_PATH relative ${QLM_SOURCE_ROOT} ${header})
      cmake_path(GET relative PARENT_PATH parent)
      file(MAKE_DIRECTORY ${tree}/${parent})
      file(CREATE_LINK ${header} ${tree}/${relative} SYMBOLIC)
    endforeach()
  endforeach()
  file(MAKE_DIRECTORY ${tree})
  target_include_directories(${target} PUBLIC ${tree})
endfunction()

# qlm_layer(<target> DIR <folder> [DEPS <targets...>] [EXTRA_SOURCES <files...>]
#           [EXTRA_HEADER_DIRS <folders...>])
# A library from every .cpp in DIR (not in the folders below it, which hold
# their own layers): static, or shared with BUILD_SHARED_LIBS. Its include
# tree holds the headers of DIR and of EXTRA_HEADER_DIRS (see
# qlm_include_tree).
function(qlm_layer target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXTRA_SOURCES;EXTRA_HEADER_DIRS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  foreach(sub ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "/${sub}/")
  endforeach()
  list(APPEND sources ${ARG_EXTRA_SOURCES})
  add_library(${target} ${sources} ${QLM_ROOT}/cmake/empty.cpp)
  qlm_include_tree(${target} ${ARG_DIR} ${ARG_EXTRA_HEADER_DIRS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  qlm_target_options(${target})
  qlm_shared_layer_options(${target})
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
  target_include_directories(${target} PRIVATE ${QLM_ROOT}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} qlm_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE QLM_TEST_DATA_DIR="${QLM_ROOT}/tests")
  qlm_target_options(${target})
  qlm_test_suite_code_options(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${QLM_TEST_DISCOVERY}
    PROPERTIES ENVIRONMENT "TZ=UTC;LANG=C.UTF-8;QLM_RESOURCE_DIR=${QLM_ROOT}/resources")
endfunction()
