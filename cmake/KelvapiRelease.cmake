# Build helpers for what ships: version resources, test-only module folders,
# split debug info.

# kelvapi_version_resource(<target> <file name> <description> DLL|APP)
# Windows: a VERSIONINFO resource with the project's version, company,
# product, the file's description and its original file name.
function(kelvapi_version_resource target file_name description kind)
  if(NOT WIN32)
    return()
  endif()
  set(KELVAPI_RC_FILE_NAME "${file_name}")
  set(KELVAPI_RC_DESCRIPTION "${description}")
  if(kind STREQUAL "DLL")
    set(KELVAPI_RC_FILE_TYPE "0x2L")  # VFT_DLL
  else()
    set(KELVAPI_RC_FILE_TYPE "0x1L")  # VFT_APP
  endif()
  set(rc ${CMAKE_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# kelvapi_test_module(<target>)
# A module only tests load: built into the test-module folder, never into bin/.
function(kelvapi_test_module target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${KELVAPI_TEST_MODULE_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${KELVAPI_TEST_MODULE_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${KELVAPI_TEST_MODULE_DIR})
endfunction()

# kelvapi_split_debug_info(<target>)
# With KELVAPI_SPLIT_DEBUG_INFO (Windows builds, every object compiled with
# -g): the target's debug info is copied into debug/<file>.debug and stripped from
# the binary; a debug link names the separate file for debuggers.
function(kelvapi_split_debug_info target)
  if(NOT KELVAPI_SPLIT_DEBUG_INFO OR NOT WIN32)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "KELVAPI_SPLIT_DEBUG_INFO needs objcopy")
  endif()
  set(debug_dir ${CMAKE_BINARY_DIR}/debug)
  file(MAKE_DIRECTORY ${debug_dir})
  set(debug_file ${debug_dir}/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${CMAKE_OBJCOPY} --strip-all $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE:${target}>
    WORKING_DIRECTORY ${debug_dir}
    COMMENT "Splitting the debug info of $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()
