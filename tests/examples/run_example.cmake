# One shipped example run as a host installs it: the program beside the
# library and its three siblings, the sample profile in its working folder.
# Passes when it exits 0 and says its call succeeded; its scratch folder goes.
#   cmake -DEXAMPLE=... -DRUNTIME="lib;..." -DPROFILE=... -DSCRATCH=... [-DEMULATOR=wine64] -P run_example.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY ${EXAMPLE} ${RUNTIME} ${PROFILE} DESTINATION ${SCRATCH})
get_filename_component(program ${EXAMPLE} NAME)
execute_process(COMMAND ${EMULATOR} ${SCRATCH}/${program} WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${program} exited with ${code}")
endif()
if(NOT out MATCHES ": status 0x0 \\(0\\), success")
  message(FATAL_ERROR "${program} did not report a successful call")
endif()
file(REMOVE_RECURSE ${SCRATCH})
