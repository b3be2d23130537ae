# cmake --install into a scratch prefix; the layout, the linked runtimes, and
# the example host project found, built and run against the installed
# library, as an unprivileged user with a fresh home folder.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DGENERATOR=... -DLOG_FILE=... [-DPRELOAD=...] [-DSANITIZED=ON]
#         -P install_test.cmake
set(scratch ${BUILD_DIR}/tests/scratch/release_install)
set(prefix ${scratch}/prefix)
set(host ${scratch}/host)
set(home ${scratch}/home)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${home})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(libraries lib/libKELVAPI.so lib/libRavoLumora.so lib/libRavoProfyle.so lib/libRavoChromat.so)
foreach(file ${libraries} bin/kelvctl include/kelvapi.h
             lib/cmake/KELVAPI/KELVAPIConfig.cmake lib/cmake/KELVAPI/KELVAPIConfigVersion.cmake
             share/doc/kelvapi/README.md share/doc/kelvapi/api.md share/doc/kelvapi/statuses.md share/doc/kelvapi/CHANGELOG.md
             share/kelvapi/examples/panels/office-srgb.json share/kelvapi/examples/exports/win.c share/bash-completion/completions/kelvctl
             share/man/man1/kelvctl.1)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
  if(IS_SYMLINK ${prefix}/${file})
    message(FATAL_ERROR "${file} is a link, not the file itself")
  endif()
endforeach()

# The manual page is kelvctl's help, a section per command.
file(READ ${prefix}/share/man/man1/kelvctl.1 man_page)
if(NOT man_page MATCHES "^\\.TH KELVCTL 1" OR NOT man_page MATCHES "\n\\.SS \"kelvctl ramp\"\n\\.nf\nusage: kelvctl ramp")
  message(FATAL_ERROR "share/man/man1/kelvctl.1 is not kelvctl's manual page made from its help")
endif()

# The completion file loads in bash and completes the commands.
run(bash -c "source '${prefix}/share/bash-completion/completions/kelvctl' && COMP_WORDS=(kelvctl sh) COMP_CWORD=1 && _kelvctl && echo \"\${COMPREPLY[*]}\"")
if(NOT last_output MATCHES "show")
  message(FATAL_ERROR "the bash completion does not complete 'sh' to show: ${last_output}")
endif()

# bin/ holds kelvctl alone; lib/ the four libraries and the CMake package;
# nothing test-only anywhere.
file(GLOB bin_entries RELATIVE ${prefix} ${prefix}/bin/*)
if(NOT bin_entries STREQUAL "bin/kelvctl")
  message(FATAL_ERROR "bin/ should hold kelvctl alone, holds: ${bin_entries}")
endif()
file(GLOB lib_entries RELATIVE ${prefix} ${prefix}/lib/*)
list(SORT lib_entries)
set(expected_lib lib/cmake ${libraries})
list(SORT expected_lib)
if(NOT lib_entries STREQUAL expected_lib)
  message(FATAL_ERROR "lib/ should hold ${expected_lib}, holds: ${lib_entries}")
endif()
file(GLOB_RECURSE test_only RELATIVE ${prefix} ${prefix}/*fake_* ${prefix}/*faulty_*)
if(test_only)
  message(FATAL_ERROR "the install holds test-only files: ${test_only}")
endif()

# A release install links no sanitizer runtime (a plain host would abort).
if(NOT SANITIZED)
  foreach(file ${libraries} bin/kelvctl)
    run(ldd ${prefix}/${file})
    if(last_output MATCHES "lib(a|ub|t|l|hwa)san")
      message(FATAL_ERROR "${file} links a sanitizer runtime:\n${last_output}")
    endif()
  endforeach()
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/host -B ${host} -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${host})

# The host and kelvctl run with a fresh home folder and no log folder made by
# hand; as root, they run as the unprivileged user "nobody" (when the tree
# lets that user in).
set(as_user ${CMAKE_COMMAND} -E env HOME=${home})
if(PRELOAD)
  list(APPEND as_user LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=detect_leaks=0)
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(unprivileged FALSE)
if(uid STREQUAL "0" AND LOG_FILE MATCHES "^~/")
  find_program(SETPRIV setpriv)
  execute_process(COMMAND ${SETPRIV} --reuid=nobody --regid=nogroup --clear-groups test -x ${host}/kelvapi_host
    RESULT_VARIABLE reachable)
  if(SETPRIV AND reachable EQUAL 0)
    run(chown -R nobody:nogroup ${home})
    set(as_user ${SETPRIV} --reuid=nobody --regid=nogroup --clear-groups ${as_user})
    set(unprivileged TRUE)
  else()
    message(STATUS "the build tree is closed to the user nobody: the host runs as root")
  endif()
elseif(NOT uid STREQUAL "0")
  set(unprivileged TRUE)
endif()

run(${as_user} ${host}/kelvapi_host)
if(NOT last_output MATCHES "KELVAPI_WIN status 0")
  message(FATAL_ERROR "unexpected host output: ${last_output}")
endif()
message(STATUS "${last_output}")

run(${as_user} ${prefix}/bin/kelvctl ramp --vendor win --kelvin 4500
  --panel ${prefix}/share/kelvapi/examples/panels/office-srgb.json)
if(NOT last_output MATCHES "status: OK")
  message(FATAL_ERROR "unexpected kelvctl output: ${last_output}")
endif()

# The default log lies under the user's home; the library made its folder.
if(LOG_FILE MATCHES "^~/(.*)$")
  set(log ${home}/${CMAKE_MATCH_1})
  if(NOT EXISTS ${log})
    message(FATAL_ERROR "no log file at ${log}")
  endif()
  message(STATUS "log written to ${log} (unprivileged user: ${unprivileged})")
endif()

# All held: the scratch install goes.
file(REMOVE_RECURSE ${scratch})
