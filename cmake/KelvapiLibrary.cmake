include(CheckLinkerFlag)

# ELF: code and read-only data in one mapping instead of a separate code
# segment with its own alignment, so each load of a library maps two
# segments rather than four. The siblings are loaded and released on every
# call, and each mapping costs its mmap and page faults.
if(NOT WIN32 AND NOT APPLE)
  check_linker_flag(CXX "LINKER:-z,noseparate-code" KELVAPI_LINKER_NOSEPARATE_CODE)
endif()

# kelvapi_shared_library(<target> <output name> SOURCES ... [LIBS ...] [DESCRIPTION text])
# A run-time loaded library with plain C exports: "<name>.dll" on Windows,
# "lib<name>.so" on POSIX, always in the build's bin folder. On Windows it
# carries a version resource.
function(kelvapi_shared_library target output_name)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
  endif()
  if(KELVAPI_LINKER_NOSEPARATE_CODE)
    target_link_options(${target} PRIVATE "LINKER:-z,noseparate-code")
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  if(NOT ARG_DESCRIPTION)
    set(ARG_DESCRIPTION "${output_name}")
  endif()
  kelvapi_version_resource(${target} "${output_name}${CMAKE_SHARED_LIBRARY_SUFFIX}" "${ARG_DESCRIPTION}" DLL)
  if(ARG_LIBS)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

# kelvapi_add_child_folders([EXCEPT name...])
# Adds every child folder of the current source folder that has a
# CMakeLists.txt, so a new test or fuzz area needs no edit here.
function(kelvapi_add_child_folders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    get_filename_component(child_name ${child} NAME)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT child_name IN_LIST ARG_EXCEPT)
      add_subdirectory(${child_name})
    endif()
  endforeach()
endfunction()
