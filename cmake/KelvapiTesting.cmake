# The test tree. bin/ holds what ships and nothing else; every program,
# module and scratch folder of the tests lives under build/<tree>/tests/:
#   tests/bin/      the test programs (and benchmarks)
#   tests/modules/  the stand-ins for the siblings and other test-only modules
#   tests/scratch/  what the tests make while they run (removed once they pass)
# Included after the shipped targets: every target made from here on is a
# test's, and lands in tests/bin/ without a word from its own CMakeLists.
set(KELVAPI_TEST_BIN_DIR ${KELVAPI_TEST_TREE_DIR}/bin)
set(KELVAPI_TEST_SCRATCH_DIR ${KELVAPI_TEST_TREE_DIR}/scratch)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${KELVAPI_TEST_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KELVAPI_TEST_BIN_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${KELVAPI_TEST_TREE_DIR}/lib)
if(NOT KELVAPI_BUILD_TESTS)
  return()
endif()

# GoogleTest: the native package natively; built from Debian's googletest
# sources for the mingw build, whose test programs ctest runs under Wine.
if(CMAKE_CROSSCOMPILING)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(KELVAPI_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
  add_subdirectory(${KELVAPI_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()

# Wine runs every Windows test program in a private prefix inside the build.
set(KELVAPI_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix for the Windows tests")

# kelvapi_add_gtest(<name> SOURCES ... [LIBS ...])
# One ctest entry per test program; they run one at a time because they share
# the fixed log file and backup folder.
function(kelvapi_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVAPI_TEST_BIN_DIR})
  target_link_libraries(${name} PRIVATE kelvapi_test_support kelvapi_scratch_listener ${ARG_LIBS}
    GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 RESOURCE_LOCK kelvapi_fixed_paths
    FIXTURES_REQUIRED kelvapi_scratch)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "WINEPREFIX=${KELVAPI_WINEPREFIX};WINEDEBUG=-all")
  endif()
endfunction()

# The installed profiles of icc-profiles-free and colord-data, which several
# suites edit copies of; Wine sees the host's root as drive Z:.
if(CMAKE_CROSSCOMPILING)
  set(KELVAPI_INSTALLED_ICC_DIR "Z:/usr/share/color/icc")
else()
  set(KELVAPI_INSTALLED_ICC_DIR "/usr/share/color/icc")
  # Little CMS: the independent reader of what the native tests write.
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(KELVAPI_LCMS2 QUIET IMPORTED_TARGET lcms2)
  endif()
endif()

# kelvapi_test_reads_profiles(<target> <macro prefix>)
# Gives the target <prefix>_ICC_DIR (the installed profiles) and, where Little
# CMS is found (native builds), links it and defines <prefix>_WITH_LCMS.
function(kelvapi_test_reads_profiles target prefix)
  target_compile_definitions(${target} PRIVATE ${prefix}_ICC_DIR="${KELVAPI_INSTALLED_ICC_DIR}")
  if(TARGET PkgConfig::KELVAPI_LCMS2)
    target_link_libraries(${target} PRIVATE PkgConfig::KELVAPI_LCMS2)
    target_compile_definitions(${target} PRIVATE ${prefix}_WITH_LCMS)
  elseif(NOT CMAKE_CROSSCOMPILING)
    message(WARNING "lcms2 not found: ${target} runs without the Little CMS checks")
  endif()
endfunction()
