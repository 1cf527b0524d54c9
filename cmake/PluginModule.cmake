# One plug-in module per format, each registered by one call:
#
#   ombrel_add_plugin_module(<target>
#     FORMAT <Name>                  Vst2, Lv2, Vst3, Clap: names its checks in ctest, and
#                                    tests/<name in lower case>/, if there, is added with the tests
#     TITLE <text>                   the format as the package summary names it ("VST 2")
#     PACKAGE_ENTRY <text>           what the package description says the package holds of it
#     SOURCES <file>...
#     OUTPUT_NAME <name>             the module's file name without its suffix
#     [SUFFIX <suffix>]              default: the platform's (.so, .dll)
#     [DIRECTORY <folder>]           its folder in the build tree, relative to the build root
#                                    (default: the root), such as OmbrelDemo.vst3/Contents/x86_64-linux
#     EXPORTS <symbol>...            what it exports on Linux, nothing else
#     [WINDOWS_EXPORTS <entry>...]   the DLL's export table, NAME or NAME=INTERNAL (default: EXPORTS)
#     INSTALL_DESTINATION <folder>   where `cmake --install` puts it on Linux: relative to the prefix,
#                                    or absolute; on Windows it goes to its DIRECTORY under the
#                                    prefix, as it sits in the build tree (the zip's layout)
#     [FILES <file>...]              more files of its bundle, installed beside it
#     [TESTS <target>...]            test programs that drive this module; on x86-64 each also
#                                    runs on an emulated CPU without AVX
#     [FUZZERS <Harness>...])        libFuzzer harnesses fuzz/<Harness>Fuzzer.cpp, which drive it
#                                    through hosts/<name in lower case>/ (fuzz/CMakeLists.txt)
#
# It makes the MODULE target (link it to the format's code with
# target_link_libraries afterwards) and covers what every module needs:
# - the export list, as a version script on Linux (-fvisibility=hidden alone
#   still exports weak template instances) and as the DLL's export table;
# - its own C++ runtime, linked in statically, so that it loads into any host
#   process whatever C++ runtime the host has (formats/OwnRuntime.cpp): on
#   Linux only the few pieces that ask nothing of a newer C library, on
#   Windows all of it, giving its exception reserve back when it is unloaded;
# - on Linux, the check after each link that it asks no more of the system
#   than glibc 2.17 (tests/check-module-floor.sh);
# - the install rule, and so the module's place in the release packages, and
#   its entry in the package description;
# - its checks in ctest (ombrel_add_plugin_module_tests): the export list
#   (tests/check-exports.sh), AVX only in the AVX2 code
#   (tests/check-avx-confined.sh) and its TESTS on a CPU without AVX;
# - its line in plugin-modules.txt at the top of the build tree
#   (ombrel_write_plugin_module_list), from which the release checks know
#   each module's place in the packages, its other files and its exports;
# - its FUZZERS in the fuzz build, and in the list scripts/fuzz.sh runs.
function(ombrel_add_plugin_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "FORMAT;TITLE;PACKAGE_ENTRY;OUTPUT_NAME;SUFFIX;DIRECTORY;INSTALL_DESTINATION"
    "SOURCES;EXPORTS;WINDOWS_EXPORTS;FILES;TESTS;FUZZERS")
  foreach(required FORMAT TITLE PACKAGE_ENTRY SOURCES OUTPUT_NAME EXPORTS INSTALL_DESTINATION)
    if(NOT arg_${required})
      message(FATAL_ERROR "ombrel_add_plugin_module(${target}): no ${required}")
    endif()
  endforeach()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ombrel_add_plugin_module(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_WINDOWS_EXPORTS)
    set(arg_WINDOWS_EXPORTS ${arg_EXPORTS})
  endif()
  # The names the built module must export, and nothing else.
  set(exported ${arg_EXPORTS})
  if(WIN32)
    list(TRANSFORM arg_WINDOWS_EXPORTS REPLACE "=.*" "" OUTPUT_VARIABLE exported)
  endif()

  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${arg_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${arg_DIRECTORY}
    OMBREL_FORMAT ${arg_FORMAT}
    OMBREL_EXPORTS "${exported}"
    OMBREL_TESTS "${arg_TESTS}")
  if(DEFINED arg_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX ${arg_SUFFIX})
  endif()

  if(WIN32)
    # Everything is linked in statically (see the toolchain file); DllMain
    # in OwnRuntime.cpp gives the runtime's reserve back.
    set(table "EXPORTS\n")
    foreach(entry IN LISTS arg_WINDOWS_EXPORTS)
      string(REPLACE "=" " = " entry "${entry}")
      string(APPEND table "    ${entry}\n")
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}.def CONTENT "${table}")
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.def
                                     ${PROJECT_SOURCE_DIR}/formats/OwnRuntime.cpp)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  else()
    list(JOIN arg_EXPORTS "; " globals)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global: ${globals};\n  local: *;\n};\n")
    target_link_options(${target} PRIVATE -Wl,--version-script=${script})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
    # Under the sanitizers their runtime lives in the host process: the module
    # then shares the process's C++ runtime, so that they see its allocations,
    # and its calls into them are resolved when it is loaded.
    if(NOT OMBREL_SANITIZE)
      # fmod goes to its oldest version (formats/OwnRuntime.cpp).
      target_link_options(${target} PRIVATE -Wl,--no-undefined -static-libstdc++ -static-libgcc -Wl,--wrap=fmod)
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/formats/OwnRuntime.cpp)
      # The build fails on a module that asks more of the system than the
      # oldest one it loads on (glibc 2.17), naming each symbol above it.
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/check-module-floor.sh --remove $<TARGET_FILE:${target}>
        VERBATIM)
    endif()
  endif()

  set(destination ${arg_INSTALL_DESTINATION})
  if(WIN32)
    set(destination .)
    if(arg_DIRECTORY)
      set(destination ${arg_DIRECTORY})
    endif()
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${destination})
  if(arg_FILES)
    install(FILES ${arg_FILES} DESTINATION ${destination})
  endif()
  set_target_properties(${target} PROPERTIES
    OMBREL_INSTALL_DESTINATION ${destination}
    OMBREL_FILES "${arg_FILES}"
    OMBREL_FUZZERS "${arg_FUZZERS}")

  set_property(GLOBAL APPEND PROPERTY OMBREL_PLUGIN_MODULES ${target})
  set_property(GLOBAL APPEND PROPERTY OMBREL_PACKAGE_TITLES "${arg_TITLE}")
  set_property(GLOBAL APPEND PROPERTY OMBREL_PACKAGE_ENTRIES "${arg_PACKAGE_ENTRY}")
endfunction()

# Called once, at the end of tests/CMakeLists.txt: adds each registered
# format's tests/<format>/ folder, if it has one, and each module's checks.
function(ombrel_add_plugin_module_tests)
  get_property(modules GLOBAL PROPERTY OMBREL_PLUGIN_MODULES)
  foreach(module IN LISTS modules)
    get_target_property(format ${module} OMBREL_FORMAT)
    string(TOLOWER ${format} folder)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()

  # The checks read the module with the build machine's binutils, which
  # know its own code and Windows DLLs; the modules under the sanitizers
  # share the process's runtime.
  if(OMBREL_SANITIZE)
    return()
  endif()
  set(native_x86_64 OFF)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT CMAKE_CROSSCOMPILING)
    set(native_x86_64 ON)
    find_program(OMBREL_QEMU_X86_64 qemu-x86_64)
  endif()
  foreach(module IN LISTS modules)
    get_target_property(format ${module} OMBREL_FORMAT)
    get_target_property(exports ${module} OMBREL_EXPORTS)
    get_target_property(tests ${module} OMBREL_TESTS)
    if(WIN32 OR NOT CMAKE_CROSSCOMPILING)
      add_test(NAME ${format}ModuleExportsOnlyItsEntries
               COMMAND bash ${PROJECT_SOURCE_DIR}/tests/check-exports.sh $<TARGET_FILE:${module}> ${exports})
    endif()
    if(NOT native_x86_64)
      continue()
    endif()
    add_test(NAME ${format}ModuleUsesAvxOnlyInTheAvxFrameLoops
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/check-avx-confined.sh $<TARGET_FILE:${module}>)
    # Where processBlock takes the SSE2 path.
    if(OMBREL_QEMU_X86_64)
      foreach(test IN LISTS tests)
        if(TARGET ${test})
          ombrel_camel_case(name ${test})
          add_test(NAME ${name}OnACpuWithoutAvx
                   COMMAND ${OMBREL_QEMU_X86_64} -cpu Nehalem $<TARGET_FILE:${test}>)
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# Writes plugin-modules.txt at the top of the build tree, one line for each
# file a module installs, relative to the install prefix:
#   module <format> <path> <export>...
#   file <format> <path>
# Called once, at the end of the top-level CMakeLists.txt.
function(ombrel_write_plugin_module_list)
  get_property(modules GLOBAL PROPERTY OMBREL_PLUGIN_MODULES)
  set(lines "")
  foreach(module IN LISTS modules)
    get_target_property(format ${module} OMBREL_FORMAT)
    get_target_property(destination ${module} OMBREL_INSTALL_DESTINATION)
    get_target_property(exports ${module} OMBREL_EXPORTS)
    get_target_property(files ${module} OMBREL_FILES)
    set(folder "${destination}/")
    if(destination STREQUAL ".")
      set(folder "")
    endif()
    list(JOIN exports " " exports)
    string(APPEND lines "module ${format} ${folder}$<TARGET_FILE_NAME:${module}> ${exports}\n")
    foreach(file IN LISTS files)
      get_filename_component(name ${file} NAME)
      string(APPEND lines "file ${format} ${folder}${name}\n")
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/plugin-modules.txt CONTENT "${lines}")
endfunction()

# ombrel_lv2_module_tests -> Lv2ModuleTests
function(ombrel_camel_case out name)
  string(REGEX REPLACE "^ombrel_" "" name ${name})
  string(REPLACE "_" ";" words ${name})
  set(result "")
  foreach(word IN LISTS words)
    string(SUBSTRING ${word} 0 1 first)
    string(SUBSTRING ${word} 1 -1 rest)
    string(TOUPPER ${first} first)
    string(APPEND result ${first}${rest})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
