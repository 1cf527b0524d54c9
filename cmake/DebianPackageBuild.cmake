# What the builds of the Debian packages add, so that `cmake --preset
# package-amd64` (or arm64) by hand makes what scripts/package.sh makes.
#
# Debian's hardening flags from dpkg-buildflags, for the target's
# architecture: fortified calls, the strong stack protector, format checks,
# read-only relocations bound at load. The build type keeps its own
# optimisation, no debug info is made for files that are stripped, and the
# floating-point flags (FloatingPoint.cmake) come after these on every
# command line.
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

# The Debian 11 root the tool is linked against (tools/ombrel), made once by
# scripts/link-root.sh unless one is given.
if(NOT OMBREL_TOOL_LINK_ROOT)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/link-root.sh ${debian_arch}
    OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(OMBREL_TOOL_LINK_ROOT ${root} CACHE PATH "A Debian 11 root to link the ombrel tool against (scripts/link-root.sh)")
endif()
