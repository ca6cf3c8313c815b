include(GoogleTest)

# Warnings for our own code only; third-party headers come in as SYSTEM. The
# presets make them errors; a plain build does not, so a newer compiler with new
# warnings still builds for a user.
add_library(lexivar_warnings INTERFACE)
target_compile_options(lexivar_warnings INTERFACE -Wall -Wextra -Wformat=2 -Wformat-security)
if(LEXIVAR_WERROR)
  target_compile_options(lexivar_warnings INTERFACE -Werror)
endif()
# The sanitizer presets join each target's files into a few (a unity build:
# the headers are parsed once per batch, not once per file). GCC then takes
# the joined files for headers and warns that a test whose fixture is in an
# unnamed namespace has a base of internal linkage, which is what that
# namespace is for.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(lexivar_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# lexivar_library(NAME SOURCES ... [LIBS ...])
function(lexivar_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE lexivar_warnings)
endfunction()

# lexivar_executable(NAME SOURCES ... [LIBS ...]) — placed at the top of the build folder.
function(lexivar_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_LIBS} lexivar_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

# The build folder as test programs name it. Windows programs run under Wine,
# which shows the Unix root as drive Z:, so theirs is a full Windows path.
set(LEXIVAR_TEST_BUILD_DIR ${PROJECT_BINARY_DIR})
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(LEXIVAR_TEST_BUILD_DIR "Z:${PROJECT_BINARY_DIR}")
endif()

# Windows programs run under Wine in a prefix of the build folder: the setup
# test makes it and keeps its server up, the cleanup test ends the server.
# Tests that run Windows programs require the fixture "wine". A Windows build
# runs under the Wine of its word size; the other builds run their Windows
# programs (the oracle's) with the 32-bit Wine where this machine executes
# 32-bit programs, as the installer is one, and with the 64-bit Wine elsewhere.
# Where neither runs, the tests that need one fail, saying why.
set(LEXIVAR_WINE_PROBE ${PROJECT_SOURCE_DIR}/scripts/lib/wine-probe)
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(LEXIVAR_WINE_ARCH win64)
  else()
    set(LEXIVAR_WINE_ARCH win32)
  endif()
else()
  set(LEXIVAR_WINE_ARCH win32)
  execute_process(COMMAND ${LEXIVAR_WINE_PROBE} win32 RESULT_VARIABLE no_win32 ERROR_VARIABLE why_not_win32)
  if(no_win32)
    execute_process(COMMAND ${LEXIVAR_WINE_PROBE} win64 RESULT_VARIABLE no_win64 OUTPUT_QUIET ERROR_QUIET)
    if(NOT no_win64)
      set(LEXIVAR_WINE_ARCH win64)
      string(STRIP "${why_not_win32}" why_not_win32)
      message(STATUS "Windows programs of the tests run under the 64-bit Wine: ${why_not_win32}")
    endif()
  endif()
endif()
set(LEXIVAR_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/lib/wine-run)
if(LEXIVAR_WINE_ARCH STREQUAL "win64")
  list(APPEND LEXIVAR_WINE_RUN --win64)
endif()
set(LEXIVAR_WINE_DIR ${PROJECT_BINARY_DIR}/wine-${LEXIVAR_WINE_ARCH})
function(lexivar_wine_fixture)
  get_property(done GLOBAL PROPERTY LEXIVAR_WINE_FIXTURE)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY LEXIVAR_WINE_FIXTURE TRUE)
  add_test(NAME wine_start COMMAND ${LEXIVAR_WINE_RUN} ${LEXIVAR_WINE_DIR} --start)
  add_test(NAME wine_stop COMMAND ${LEXIVAR_WINE_RUN} ${LEXIVAR_WINE_DIR} --stop)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 400)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endfunction()

# Tests run in a private session of the build folder: their own home, XDG
# folders, runtime folder and temporary folder, made empty by the setup test
# "test_env" at the start of every run, so that no test reads the caller's
# settings or leaves anything in the caller's home. (The display is private
# too: scripts/test starts an Xvfb of its own for the run, and a test with
# windows started by plain ctest starts its own through
# tests/common/private-display.)
set(LEXIVAR_TEST_ENV_DIR ${PROJECT_BINARY_DIR}/test-env)
set(LEXIVAR_TEST_HOME ${LEXIVAR_TEST_ENV_DIR}/home)
set(LEXIVAR_TEST_ENVIRONMENT
  HOME=${LEXIVAR_TEST_HOME}
  XDG_CONFIG_HOME=${LEXIVAR_TEST_HOME}/.config
  XDG_DATA_HOME=${LEXIVAR_TEST_HOME}/.local/share
  XDG_CACHE_HOME=${LEXIVAR_TEST_HOME}/.cache
  XDG_DESKTOP_DIR=${LEXIVAR_TEST_HOME}/Desktop
  XDG_RUNTIME_DIR=${LEXIVAR_TEST_ENV_DIR}/run
  TMPDIR=${LEXIVAR_TEST_ENV_DIR}/tmp)
function(lexivar_private_session)
  get_property(done GLOBAL PROPERTY LEXIVAR_TEST_ENV_FIXTURE)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY LEXIVAR_TEST_ENV_FIXTURE TRUE)
  add_test(NAME test_env COMMAND sh -c
    "rm -rf \"$0\" && mkdir -p \"$1\" \"$0/tmp\" && mkdir -m 0700 \"$0/run\""
    ${LEXIVAR_TEST_ENV_DIR} ${LEXIVAR_TEST_HOME}/Desktop)
  set_tests_properties(test_env PROPERTIES FIXTURES_SETUP test_env)
endfunction()

# Gives tests the private session above.
function(lexivar_test_environment)
  lexivar_private_session()
  set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED test_env ENVIRONMENT "${LEXIVAR_TEST_ENVIRONMENT}")
endfunction()

# lexivar_test(NAME LABEL unit|integration|ui|e2e|oracle SOURCES ... [LIBS ...] [TIMEOUT s] [DESKTOP] [WINE])
# One GoogleTest binary; every test case becomes a CTest test carrying the label.
# DESKTOP marks tests that share the machine's desktop: the test display, or
# running programs looked up by image name ("lexivar.exe", "Lexivar_un_asa.exe").
# CTest never runs two of them at once; e2e tests always hold that lock.
# WINE marks tests that run Windows programs; in a Windows build every test does.
# GoogleTest's header and the standard headers most tests use, compiled
# once per build and reused by every test program: parsing them again for
# each of the ~80 test sources was a good part of every build.
# The header is reused only by programs compiled the same way. Libraries
# found through pkg-config bring -pthread (which defines _REENTRANT) to some
# test programs and not to others: every one gets it.
# Test code itself is compiled without optimisation in every build: the code
# under test comes from the libraries, built as the preset says, and
# optimising the tests' own expanded assertions took about half of an
# optimised build's compile time for nothing a test needs.
function(lexivar_test_compile_options target)
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -pthread)
  endif()
  target_compile_options(${target} PRIVATE -O0)
endfunction()

function(lexivar_test_pch)
  if(TARGET lexivar_test_pch)
    return()
  endif()
  # A program of its own, so that it is compiled exactly as the test
  # programs are (position-independent executable code included).
  file(WRITE ${PROJECT_BINARY_DIR}/lexivar_test_pch.cpp "int main() { return 0; }\n")
  add_executable(lexivar_test_pch ${PROJECT_BINARY_DIR}/lexivar_test_pch.cpp)
  target_link_libraries(lexivar_test_pch PRIVATE GTest::gtest lexivar_warnings)
  lexivar_test_compile_options(lexivar_test_pch)
  target_precompile_headers(lexivar_test_pch PRIVATE
    <gtest/gtest.h> <chrono> <filesystem> <fstream> <string> <thread> <vector>)
endfunction()

function(lexivar_test name)
  cmake_parse_arguments(A "DESKTOP;WINE" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # Sanitized builds run several times slower (as tests/common/wait.h allows).
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=(address|thread)")
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 3")
  endif()
  set(properties "")
  set(fixtures "")
  set(desktop FALSE)
  if(A_DESKTOP OR A_LABEL STREQUAL "e2e")
    set(desktop TRUE)
    # These run one at a time, so together they are the run's longest
    # chain: a cost makes CTest start them first and fill the other slots
    # with the rest, instead of ending on a queue of them.
    set(properties RESOURCE_LOCK desktop COST 50)
  endif()
  if(A_WINE OR CMAKE_CROSSCOMPILING_EMULATOR)
    lexivar_wine_fixture()
    list(APPEND fixtures wine)
  endif()
  set(environment "")
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    lexivar_private_session()
    list(APPEND fixtures test_env)
    set(environment "${LEXIVAR_TEST_ENVIRONMENT}")
  endif()
  add_executable(${name} ${A_SOURCES})
  # Tests with windows get a display of their own unless scripts/test has
  # given the whole run one; never the caller's.
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND (desktop OR A_LABEL STREQUAL "ui"))
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/common/private-display)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main lexivar_warnings)
  lexivar_test_compile_options(${name})
  # Not for Windows: there the shared header makes mingw's own inline
  # string functions warn inside the tests, and few tests are built.
  if(NOT WIN32)
    lexivar_test_pch()
    target_precompile_headers(${name} REUSE_FROM lexivar_test_pch)
  endif()
  target_compile_definitions(${name} PRIVATE
    LEXIVAR_BUILD_DIR="${LEXIVAR_TEST_BUILD_DIR}" LEXIVAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
    PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT} ${properties})
  # Values that are lists do not survive the discovery script's own list
  # handling, so a file CTest reads after the discovered tests sets them.
  set(list_properties "")
  if(fixtures)
    string(APPEND list_properties " FIXTURES_REQUIRED [==[${fixtures}]==]")
  endif()
  if(environment)
    string(APPEND list_properties " ENVIRONMENT [==[${environment}]==]")
  endif()
  if(list_properties)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_list_properties.cmake)
    file(WRITE ${file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${list_properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()

# lexivar_fuzzer(NAME SOURCES ... [LIBS ...]) — libFuzzer target, only with LEXIVAR_FUZZ.
function(lexivar_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_LIBS} lexivar_warnings)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  set_property(GLOBAL APPEND PROPERTY LEXIVAR_FUZZ_TARGETS ${name})
endfunction()

# Adds every subfolder of the current folder that brings a CMakeLists.txt, in
# name order: tests/, bench/, fuzz/ and tools/ hold one folder per subsystem.
function(lexivar_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
