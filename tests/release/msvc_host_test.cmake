# A host built for the MSVC ABI: clang --target=x86_64-pc-windows-msvc
# compiles it, lld-link links it against KELVAPI.lib (MSVC's import library)
# and kernel32 alone, with no C runtime; it then runs under Wine beside the
# library and its siblings. The header's layout checks compile for that
# target in C11 and C++11 first.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DCLANG=... -DLLD_LINK=... -DIMPLIB=... -DKERNEL32=...
#         -DRUNTIME="dll;..." -DEMULATOR=... -P msvc_host_test.cmake
set(scratch ${BUILD_DIR}/tests/scratch/release_msvc_host)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
    WORKING_DIRECTORY ${scratch})
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(target --target=x86_64-pc-windows-msvc -ffreestanding -Wall -Wextra -pedantic -Werror -I${SOURCE_DIR}/include)
file(WRITE ${scratch}/layout.c "#include \"kelvapi.h\"\n")
run(${CLANG} ${target} -std=c11 -fsyntax-only ${scratch}/layout.c)
run(${CLANG} ${target} -x c++ -std=c++11 -fsyntax-only ${scratch}/layout.c)

run(${CLANG} ${target} -std=c11 -O2 -fno-builtin -fno-stack-protector -c ${SOURCE_DIR}/tests/release/msvc_abi_host.c
  -o ${scratch}/msvc_abi_host.obj)
run(${LLD_LINK} /nologo /entry:HostEntry /subsystem:console /nodefaultlib /out:${scratch}/msvc_abi_host.exe
  ${scratch}/msvc_abi_host.obj ${IMPLIB} ${KERNEL32})
file(COPY ${RUNTIME} DESTINATION ${scratch})
run(${EMULATOR} ${scratch}/msvc_abi_host.exe)
if(NOT last_output MATCHES "KELVAPI_WIN status 0;")
  message(FATAL_ERROR "unexpected output: ${last_output}")
endif()
message(STATUS "${last_output}")
file(REMOVE_RECURSE ${scratch})
