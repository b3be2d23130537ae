# Installation and packaging.
#
# `cmake --install <build> --prefix <dir>` lays out:
#   Windows: bin/     KELVAPI.dll, RavoLumora.dll, RavoProfyle.dll, RavoChromat.dll, kelvctl.exe
#            lib/     KELVAPI.lib (MSVC's import library), libKELVAPI.dll.a (mingw's),
#                     KELVAPI.def, cmake/KELVAPI/
#            include/ kelvapi.h
#            docs/    README.md (the host's guide), api.md, statuses.md, CHANGELOG.md, kelvctl.md, kelvctl.1
#            examples/
#   POSIX:   bin/kelvctl, share/man/man1/kelvctl.1
#            lib/     libKELVAPI.so beside its three siblings (it loads them from its
#                     own folder), cmake/KELVAPI/
#            include/kelvapi.h, share/doc/kelvapi/ (README.md, api.md, statuses.md, ...),
#            share/kelvapi/examples/
# Components: runtime, development, docs, examples, and on Windows debug (the
# separate debug files, bin/<file>.debug). `cpack` (or the `package` target)
# writes two zips: KELVAPI-<version>-<system>.zip with everything but the
# debug files, and KELVAPI-<version>-<system>-debug.zip with them.
# Test-only modules are never installed.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  set(KELVAPI_INSTALL_RUNTIMEDIR ${CMAKE_INSTALL_BINDIR})
  set(KELVAPI_INSTALL_DOCDIR docs)
  set(KELVAPI_INSTALL_EXAMPLESDIR examples)
else()
  set(KELVAPI_INSTALL_RUNTIMEDIR ${CMAKE_INSTALL_LIBDIR})
  set(KELVAPI_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kelvapi)
  set(KELVAPI_INSTALL_EXAMPLESDIR ${CMAKE_INSTALL_DATADIR}/kelvapi/examples)
endif()
set(KELVAPI_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KELVAPI)

install(TARGETS KELVAPI
  RUNTIME DESTINATION ${KELVAPI_INSTALL_RUNTIMEDIR} COMPONENT runtime
  LIBRARY DESTINATION ${KELVAPI_INSTALL_RUNTIMEDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
if(KELVAPI_DEF_FILE)
  install(FILES ${KELVAPI_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()
if(KELVAPI_MSVC_IMPLIB)
  install(FILES ${KELVAPI_MSVC_IMPLIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()

# The siblings are loaded at run time only: their files, not their import
# libraries.
set(_kelvapi_runtime_names KELVAPI)
foreach(sibling RavoLumora RavoProfyle RavoChromat)
  if(TARGET ${sibling})
    install(FILES $<TARGET_FILE:${sibling}> DESTINATION ${KELVAPI_INSTALL_RUNTIMEDIR} COMPONENT runtime)
    list(APPEND _kelvapi_runtime_names ${sibling})
  else()
    message(WARNING "${sibling} is not built here: the install and the package lack it")
  endif()
endforeach()

if(TARGET kelvctl)
  install(TARGETS kelvctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  # kelvctl(1): share/man/man1 natively, docs/ in the Windows zip.
  if(WIN32)
    install(FILES ${KELVCTL_MAN_PAGE} DESTINATION ${KELVAPI_INSTALL_DOCDIR} COMPONENT docs)
  else()
    install(FILES ${KELVCTL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  endif()
  if(NOT WIN32)
    # Bash completion, where bash-completion looks for it by command name.
    install(FILES ${PROJECT_SOURCE_DIR}/tools/kelvctl/kelvctl-completion.bash
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kelvctl COMPONENT runtime)
  endif()
endif()

# The separate debug files, beside the binaries they belong to.
if(WIN32 AND KELVAPI_SPLIT_DEBUG_INFO)
  set(_kelvapi_debug_files "")
  foreach(name IN LISTS _kelvapi_runtime_names ITEMS kelvctl)
    if(TARGET ${name})
      list(APPEND _kelvapi_debug_files ${CMAKE_BINARY_DIR}/debug/$<TARGET_FILE_NAME:${name}>.debug)
    endif()
  endforeach()
  install(FILES ${_kelvapi_debug_files} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug EXCLUDE_FROM_ALL)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/include/kelvapi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
if(EXISTS ${PROJECT_SOURCE_DIR}/examples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KELVAPI_INSTALL_EXAMPLESDIR} COMPONENT examples)
endif()
# docs/README.md is the host's guide (what ships, where it goes, a first
# call); the repository's own README is about building, and stays behind.
install(FILES ${PROJECT_SOURCE_DIR}/docs/README.md ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${KELVAPI_STATUS_DOCS} DESTINATION ${KELVAPI_INSTALL_DOCDIR} COMPONENT docs)
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/kelvctl/README.md)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/kelvctl/README.md DESTINATION ${KELVAPI_INSTALL_DOCDIR}
    RENAME kelvctl.md COMPONENT docs)
endif()

# The package configuration. Paths are relative to the installed file, so
# the tree can be moved or unzipped anywhere. It is generated (the library's
# file names are generator expressions); "$<1:$><...$<ANGLE-R>" writes a
# generator expression for the host project's own build.
file(RELATIVE_PATH _kelvapi_config_to_prefix /prefix/${KELVAPI_INSTALL_CMAKEDIR} /prefix)
set(_kelvapi_runtime_files "")
foreach(name IN LISTS _kelvapi_runtime_names)
  string(APPEND _kelvapi_runtime_files " \"\${KELVAPI_RUNTIME_DIR}/$<TARGET_FILE_NAME:${name}>\"")
endforeach()
if(WIN32 AND KELVAPI_MSVC_IMPLIB)
  # The import library that fits the host's compiler: MSVC's format for MSVC
  # and for clang on the MSVC ABI, mingw's for the GNU toolchains.
  set(_kelvapi_implib "\
if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL \"MSVC\" OR CMAKE_CXX_SIMULATE_ID STREQUAL \"MSVC\")
    set(_KELVAPI_IMPLIB \"\${_KELVAPI_PREFIX}/${CMAKE_INSTALL_LIBDIR}/KELVAPI.lib\")
  else()
    set(_KELVAPI_IMPLIB \"\${_KELVAPI_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_LINKER_FILE_NAME:KELVAPI>\")
  endif()
  set_target_properties(KELVAPI::KELVAPI PROPERTIES IMPORTED_IMPLIB \"\${_KELVAPI_IMPLIB}\")")
elseif(WIN32)
  set(_kelvapi_implib "set_target_properties(KELVAPI::KELVAPI PROPERTIES IMPORTED_IMPLIB \"\${_KELVAPI_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_LINKER_FILE_NAME:KELVAPI>\")")
else()
  set(_kelvapi_implib "")
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/KELVAPIConfig.cmake CONTENT "\
# KELVAPI package configuration, installed with the library.
#
#   find_package(KELVAPI 1 REQUIRED)
#   target_link_libraries(host PRIVATE KELVAPI::headers)   # load at run time (kelvapi.h typedefs)
#   target_link_libraries(host PRIVATE KELVAPI::KELVAPI)   # or link the library itself
#   kelvapi_copy_runtime(host)   # KELVAPI and its siblings beside the host's executable
#
# Variables: KELVAPI_VERSION, KELVAPI_INCLUDE_DIR, KELVAPI_RUNTIME_DIR (the folder
# holding the library and its three siblings), KELVAPI_RUNTIME_FILES,
# KELVAPI_KELVCTL.
get_filename_component(_KELVAPI_PREFIX \"\${CMAKE_CURRENT_LIST_DIR}/${_kelvapi_config_to_prefix}\" ABSOLUTE)
set(KELVAPI_VERSION ${PROJECT_VERSION})
set(KELVAPI_INCLUDE_DIR \"\${_KELVAPI_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}\")
set(KELVAPI_RUNTIME_DIR \"\${_KELVAPI_PREFIX}/${KELVAPI_INSTALL_RUNTIMEDIR}\")
set(KELVAPI_RUNTIME_FILES${_kelvapi_runtime_files})
set(KELVAPI_KELVCTL \"\${_KELVAPI_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvctl${CMAKE_EXECUTABLE_SUFFIX}\")

if(NOT TARGET KELVAPI::headers)
  add_library(KELVAPI::headers INTERFACE IMPORTED)
  set_target_properties(KELVAPI::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"\${KELVAPI_INCLUDE_DIR}\")
endif()
if(NOT TARGET KELVAPI::KELVAPI)
  add_library(KELVAPI::KELVAPI SHARED IMPORTED)
  set_target_properties(KELVAPI::KELVAPI PROPERTIES
    IMPORTED_LOCATION \"\${KELVAPI_RUNTIME_DIR}/$<TARGET_FILE_NAME:KELVAPI>\"
    INTERFACE_LINK_LIBRARIES KELVAPI::headers)
  ${_kelvapi_implib}
endif()

function(kelvapi_copy_runtime target)
  add_custom_command(TARGET \${target} POST_BUILD
    COMMAND \${CMAKE_COMMAND} -E copy_if_different \${KELVAPI_RUNTIME_FILES} \"$<1:$><TARGET_FILE_DIR:\${target}$<ANGLE-R>\"
    VERBATIM)
endfunction()

foreach(_kelvapi_file IN LISTS KELVAPI_RUNTIME_FILES)
  if(NOT EXISTS \"\${_kelvapi_file}\")
    set(KELVAPI_FOUND FALSE)
    set(KELVAPI_NOT_FOUND_MESSAGE \"missing \${_kelvapi_file}\")
  endif()
endforeach()
")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/KELVAPIConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/KELVAPIConfig.cmake ${CMAKE_BINARY_DIR}/packaging/KELVAPIConfigVersion.cmake
  DESTINATION ${KELVAPI_INSTALL_CMAKEDIR} COMPONENT development)

# CPack: zips of the install tree, one per component group.
set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME KELVAPI)
set(CPACK_PACKAGE_VENDOR "${KELVAPI_COMPANY}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KELVAPI: colour temperature and gamut for display panels, with kelvctl")
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME KELVAPI-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
# The zips' entries start at bin/, include/, ...: the debug zip unpacks over
# the release one and puts each debug file beside its binary.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_ARCHIVE_RELEASE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)
set(_kelvapi_components runtime development docs examples)
if(WIN32 AND KELVAPI_SPLIT_DEBUG_INFO)
  list(APPEND _kelvapi_components debug)
endif()
set(CPACK_COMPONENTS_ALL ${_kelvapi_components})
include(CPack)
cpack_add_component_group(release)
cpack_add_component_group(debug)
foreach(component runtime development docs examples)
  cpack_add_component(${component} GROUP release)
endforeach()
if(WIN32 AND KELVAPI_SPLIT_DEBUG_INFO)
  cpack_add_component(debug GROUP debug)
endif()
