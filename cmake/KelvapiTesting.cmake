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
  target_link_libraries(${name} PRIVATE kelvapi_test_support ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 RESOURCE_LOCK kelvapi_fixed_paths)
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
