# Builds for the sanitizers (clang or g++) and the fuzzers (clang).
# OMBREL_SANITIZE takes a -fsanitize list, for example "address,undefined" or
# "thread"; every report stops the process. g++'s intrinsics read memory through
# the pointer's own type, so that its "undefined" sees a misaligned vector load
# that clang's headers read through a packed type. OMBREL_FUZZ adds libFuzzer's
# coverage to every object and builds the harnesses in fuzz/.
#
# The checks of a call's dynamic type (vptr) and of a call through a function
# pointer's type (function, clang only) are left out: they compare the type
# information of caller and callee, and a real host's is its own, from other
# declarations of the interfaces, so every call across the module boundary
# would stop the process. Without them a sanitizer build of a module runs in
# any host. They are left out of every object, because the modules' code is
# built in the libraries the tests link too.
set(OMBREL_SANITIZE "" CACHE STRING "Sanitizers to build with (a -fsanitize list), empty for none")
option(OMBREL_FUZZ "Build the libFuzzer harnesses (clang, with OMBREL_SANITIZE)" OFF)

if(OMBREL_SANITIZE)
  set(unchecked vptr)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(unchecked vptr,function)
  endif()
  add_compile_options(-fsanitize=${OMBREL_SANITIZE} -fno-sanitize=${unchecked}
                      -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${OMBREL_SANITIZE})
endif()
if(OMBREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
