# GoogleTest: the system package on Linux, built from its installed sources for MinGW.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# A test that outlives this is stuck (a pipe never closed, Wine wedged); a
# whole test program gets longer.
set(DRAVIK_TEST_TIMEOUT 60)
set(DRAVIK_SUITE_TIMEOUT 300)
# Listing the tests under Wine may first create the prefix (seconds, longer
# on a busy machine).
set(DRAVIK_DISCOVERY_TIMEOUT 120)

# The levels TESSALINE_CPU caps the shared primitive library to.
set(DRAVIK_CPU_LEVELS c sse2 ssse3 avx2 avx512)

# dravik_add_gtest(NAME SOURCES ... LIBRARIES ... [AT_EVERY_CPU_LEVEL])
# Every test case becomes a ctest entry. AT_EVERY_CPU_LEVEL adds one entry per
# CPU level, NAME.cpu_<level>, that runs the whole program with TESSALINE_CPU
# set to that level.
function(dravik_add_gtest name)
  cmake_parse_arguments(ARG "AT_EVERY_CPU_LEVEL" "" "SOURCES;LIBRARIES" ${ARGN})
  # The support library calls into the Dravik library linked beside it: with
  # a static one that only resolves when support comes first on the link line.
  if(dravik_test_support IN_LIST ARG_LIBRARIES)
    list(REMOVE_ITEM ARG_LIBRARIES dravik_test_support)
    list(PREPEND ARG_LIBRARIES dravik_test_support)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # The tests' own code needs no more than -O1 in the optimised and the
  # sanitizer builds: it compiles in half to two thirds of the time, and the
  # library it drives keeps its own flags.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  if(WIN32)
    set(main dravik_windows_test_main GTest::gtest)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ${main})
  # Test names without parameter dumps: those may hold pointers. Each test
  # is labelled with its program, so `ctest -L reliability_tests` runs one.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT ${DRAVIK_DISCOVERY_TIMEOUT}
    PROPERTIES TIMEOUT ${DRAVIK_TEST_TIMEOUT} LABELS ${name})
  if(ARG_AT_EVERY_CPU_LEVEL)
    foreach(level IN LISTS DRAVIK_CPU_LEVELS)
      add_test(NAME ${name}.cpu_${level} COMMAND ${name})
      set_tests_properties(${name}.cpu_${level} PROPERTIES
        ENVIRONMENT TESSALINE_CPU=${level}
        TIMEOUT ${DRAVIK_SUITE_TIMEOUT}
        LABELS "every_cpu_level;${name}")
    endforeach()
  endif()
endfunction()

# dravik_wrap_malloc(TARGET): every malloc call in the target's own objects and
# static libraries goes through tests/support/alloc_fail.cpp (AllocFailure).
function(dravik_wrap_malloc target)
  target_link_libraries(${target} PRIVATE dravik_alloc_fail)
  target_link_options(${target} PRIVATE -Wl,--wrap=malloc)
endfunction()
