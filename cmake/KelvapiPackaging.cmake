# Installation and packaging.
#
# `cmake --install <build> --prefix <dir>` lays out:
#   Windows: bin/     KELVAPI.dll, RavoLumora.dll, RavoProfyle.dll, RavoChromat.dll, kelvctl.exe
#            lib/     libKELVAPI.dll.a (the import library)
#   POSIX:   lib/kelvapi/  libKELVAPI.so, the three siblings and kelvctl (one folder,
#                          since the library finds its siblings and kelvctl finds the
#                          library beside itself); bin/kelvctl links to it
#   both:    include/kelvapi.h, lib/cmake/KELVAPI/ (find_package(KELVAPI)),
#            share/kelvapi/examples/, share/doc/kelvapi/
# and `cpack` (or the `package` target) zips that tree: on the mingw build the
# Windows package KELVAPI-<version>-win64.zip.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  set(KELVAPI_INSTALL_RUNTIMEDIR ${CMAKE_INSTALL_BINDIR})
else()
  set(KELVAPI_INSTALL_RUNTIMEDIR ${CMAKE_INSTALL_LIBDIR}/kelvapi)
endif()
set(KELVAPI_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KELVAPI)

install(TARGETS KELVAPI
  RUNTIME DESTINATION ${KELVAPI_INSTALL_RUNTIMEDIR} COMPONENT runtime
  LIBRARY DESTINATION ${KELVAPI_INSTALL_RUNTIMEDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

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
  install(TARGETS kelvctl RUNTIME DESTINATION ${KELVAPI_INSTALL_RUNTIMEDIR} COMPONENT runtime)
  if(NOT WIN32)
    install(CODE "
      set(_kelvctl_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${_kelvctl_bin}\")
      file(CREATE_LINK \"../${KELVAPI_INSTALL_RUNTIMEDIR}/kelvctl\" \"\${_kelvctl_bin}/kelvctl\" SYMBOLIC)
      message(STATUS \"Installing: \${_kelvctl_bin}/kelvctl -> ../${KELVAPI_INSTALL_RUNTIMEDIR}/kelvctl\")"
      COMPONENT runtime)
    # Bash completion, where bash-completion looks for it by command name.
    install(FILES ${PROJECT_SOURCE_DIR}/tools/kelvctl/kelvctl-completion.bash
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kelvctl COMPONENT runtime)
  endif()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/include/kelvapi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
if(EXISTS ${PROJECT_SOURCE_DIR}/examples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvapi/examples
    COMPONENT examples)
endif()
foreach(doc README.md tools/kelvctl/README.md)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${doc})
    get_filename_component(_doc_dir ${doc} DIRECTORY)
    set(_doc_name README.md)
    if(_doc_dir)
      set(_doc_name kelvctl.md)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/${doc} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME ${_doc_name}
      COMPONENT development)
  endif()
endforeach()

# The package configuration. Paths are relative to the installed file, so
# the tree can be moved or unzipped anywhere. It is generated (the library's
# file names are generator expressions); "$<1:$><...$<ANGLE-R>" writes a
# generator expression for the host project's own build.
file(RELATIVE_PATH _kelvapi_config_to_prefix /prefix/${KELVAPI_INSTALL_CMAKEDIR} /prefix)
set(_kelvapi_runtime_files "")
foreach(name IN LISTS _kelvapi_runtime_names)
  string(APPEND _kelvapi_runtime_files " \"\${KELVAPI_RUNTIME_DIR}/$<TARGET_FILE_NAME:${name}>\"")
endforeach()
if(WIN32)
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
# holding the library, its three siblings and kelvctl), KELVAPI_RUNTIME_FILES,
# KELVAPI_KELVCTL.
get_filename_component(_KELVAPI_PREFIX \"\${CMAKE_CURRENT_LIST_DIR}/${_kelvapi_config_to_prefix}\" ABSOLUTE)
set(KELVAPI_VERSION ${PROJECT_VERSION})
set(KELVAPI_INCLUDE_DIR \"\${_KELVAPI_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}\")
set(KELVAPI_RUNTIME_DIR \"\${_KELVAPI_PREFIX}/${KELVAPI_INSTALL_RUNTIMEDIR}\")
set(KELVAPI_RUNTIME_FILES${_kelvapi_runtime_files})
set(KELVAPI_KELVCTL \"\${KELVAPI_RUNTIME_DIR}/kelvctl${CMAKE_EXECUTABLE_SUFFIX}\")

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

# CPack: a ZIP of the install tree.
set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME KELVAPI)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KELVAPI: colour temperature and gamut for display panels, with kelvctl")
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME KELVAPI-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
