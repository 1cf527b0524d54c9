# Builds for the sanitizers (clang or g++) and the fuzzers (clang).
# OMBREL_SANITIZE takes a -fsanitize list, for example "address,undefined" or
# "thread"; every report stops the process. g++'s intrinsics read memory through
# the pointer's own type, so that its "undefined" sees a misaligned vector load
# that clang's headers read through a packed type. OMBREL_FUZZ adds libFuzzer's
# coverage to every object and builds the harnesses in fuzz/.
set(OMBREL_SANITIZE "" CACHE STRING "Sanitizers to build with (a -fsanitize list), empty for none")
option(OMBREL_FUZZ "Build the libFuzzer harnesses (clang, with OMBREL_SANITIZE)" OFF)

if(OMBREL_SANITIZE)
  add_compile_options(-fsanitize=${OMBREL_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${OMBREL_SANITIZE})
endif()
if(OMBREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
