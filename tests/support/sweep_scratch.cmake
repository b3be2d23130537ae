# Removes the scratch folders that passing tests left behind because a module
# loaded from them was still mapped (Windows), as listed in leftover.txt by
# tests/support/scratch_scope.cpp; runs after every test program has ended.
#   cmake -DSCRATCH=<tests/scratch> -P sweep_scratch.cmake
set(list ${SCRATCH}/leftover.txt)
if(NOT EXISTS ${list})
  return()
endif()
file(STRINGS ${list} folders)
foreach(folder IN LISTS folders)
  # Only names below the scratch root.
  if(folder STREQUAL "" OR folder MATCHES "(^|/)\\.\\.(/|$)" OR IS_ABSOLUTE "${folder}")
    continue()
  endif()
  file(REMOVE_RECURSE ${SCRATCH}/${folder})
endforeach()
file(REMOVE ${list})
