# The release packages' Linux builds take Debian's hardening flags from
# dpkg-buildflags, for the target's architecture: fortified calls, the strong
# stack protector, format checks, read-only relocations bound at load. The
# build type keeps its own optimisation, no debug info is made for files that
# are stripped, and the floating-point flags (FloatingPoint.cmake) come after
# these on every command line. `cmake --preset package-amd64` (or arm64) by
# hand gets the same flags as scripts/package.sh.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(debian_arch arm64)
else()
  set(debian_arch amd64)
endif()
find_program(OMBREL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${debian_arch} DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${OMBREL_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(PREPEND CMAKE_CXX_FLAGS "${debian_CPPFLAGS} ${debian_CXXFLAGS} ")
foreach(kind EXE MODULE SHARED)
  string(PREPEND CMAKE_${kind}_LINKER_FLAGS "${debian_LDFLAGS} ")
endforeach()
