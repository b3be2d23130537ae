# Checks the include rules of the tree (README, "Layout"): every project
# include is written from the project root, so a folder's includes say which
# layers it reaches. Run as: cmake -DSOURCE_DIR=<root> -P include_rules.cmake
set(violations "")

# check_folder(<folder> <allowed prefix>...): each '#include "x/..."' of a
# source under <folder> names a file in include/ or under an allowed prefix.
function(check_folder folder)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" included "${line}")
      if(NOT included MATCHES "/")
        continue()  # the public header, or a file beside this one
      endif()
      set(allowed FALSE)
      foreach(prefix IN LISTS ARGN)
        string(FIND "${included}" "${prefix}" at)
        if(at EQUAL 0)
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND violations "\n  ${shown}: ${included}")
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

check_folder(platform platform/)
check_folder(colorimetry colorimetry/)
check_folder(icc icc/)
check_folder(kelvapi/common kelvapi/common/ platform/ colorimetry/)
check_folder(kelvapi/numerics kelvapi/numerics/ kelvapi/common/)
check_folder(kelvapi/bridge kelvapi/bridge/ kelvapi/common/ platform/ siblings/ravolumora/ravolumora.h
             siblings/ravoprofyle/ravoprofyle.h siblings/ravochromat/ravochromat.h)
check_folder(kelvapi/gamut kelvapi/gamut/ kelvapi/bridge/ kelvapi/numerics/ kelvapi/common/ platform/ icc/)
check_folder(kelvapi/vendors kelvapi/vendors/ kelvapi/api/ramp_sequence.h kelvapi/api/plain_ramp_adapter.h kelvapi/bridge/ kelvapi/common/ platform/)
check_folder(siblings/ravolumora siblings/ravolumora/ platform/ colorimetry/)
check_folder(siblings/ravoprofyle siblings/ravoprofyle/ platform/ colorimetry/ icc/)
check_folder(siblings/ravochromat siblings/ravochromat/ platform/ colorimetry/)
check_folder(tools/kelvctl tools/kelvctl/ platform/ colorimetry/ icc/)

if(violations)
  message(FATAL_ERROR "includes that break the layout rules:${violations}")
endif()
