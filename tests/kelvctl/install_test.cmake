# cmake --install into a scratch prefix, then the example host project finds
# the package, builds, and calls the installed library.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DGENERATOR=... [-DPRELOAD=...] -P install_test.cmake
set(prefix ${BUILD_DIR}/scratch/kelvctl_install/prefix)
set(host ${BUILD_DIR}/scratch/kelvctl_install/host)
file(REMOVE_RECURSE ${BUILD_DIR}/scratch/kelvctl_install)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file include/kelvapi.h lib/cmake/KELVAPI/KELVAPIConfig.cmake lib/cmake/KELVAPI/KELVAPIConfigVersion.cmake
             lib/kelvapi/libKELVAPI.so lib/kelvapi/libRavoLumora.so lib/kelvapi/libRavoProfyle.so
             lib/kelvapi/libRavoChromat.so lib/kelvapi/kelvctl bin/kelvctl share/kelvapi/examples/panels/office-srgb.json
             share/bash-completion/completions/kelvctl)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()

# The completion file loads in bash and completes the commands.
run(bash -c "source '${prefix}/share/bash-completion/completions/kelvctl' && COMP_WORDS=(kelvctl sh) COMP_CWORD=1 && _kelvctl && echo \"\${COMPREPLY[*]}\"")
if(NOT last_output MATCHES "show")
  message(FATAL_ERROR "the bash completion does not complete 'sh' to show: ${last_output}")
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/host -B ${host} -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${host})
if(PRELOAD)
  run(${CMAKE_COMMAND} -E env LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=detect_leaks=0 ${host}/kelvapi_host)
else()
  run(${host}/kelvapi_host)
endif()
if(NOT last_output MATCHES "KELVAPI_WIN status 0")
  message(FATAL_ERROR "unexpected host output: ${last_output}")
endif()
message(STATUS "${last_output}")
