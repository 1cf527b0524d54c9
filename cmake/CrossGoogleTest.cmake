# A cross build cannot link the host's GoogleTest: build it from the sources
# Debian ships with libgtest-dev, for the target, and name its targets as
# find_package(GTest) does.
set(OMBREL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(${OMBREL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  if(TARGET ${target})
    if(NOT TARGET GTest::${target})
      add_library(GTest::${target} ALIAS ${target})
    endif()
    # Their code is not ours to keep warning-free, nor their headers in our
    # tests (as add_subdirectory's SYSTEM would, which cmake 3.18 lacks).
    target_compile_options(${target} PRIVATE -w -Wno-error)
    get_target_property(headers ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${headers}")
  endif()
endforeach()
