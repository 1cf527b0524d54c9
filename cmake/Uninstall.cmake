# cmake -DMANIFEST=BUILD/install_manifest.txt -P cmake/Uninstall.cmake
# (the target `uninstall`): removes every file the last `cmake --install`
# from that build folder installed, as its install_manifest.txt lists them,
# and each bundle folder (NAME.lv2, NAME.vst3, and the folders inside one)
# that this leaves empty. Other folders stay, empty or not: the install may
# not have made them. Stops with an error on the first file it cannot remove.
# With DESTDIR set, as for the install, the files are looked for under it:
# the manifest lists them without it.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "no ${MANIFEST}: nothing was installed from this build folder "
                      "(cmake --install writes it)")
endif()
set(root "$ENV{DESTDIR}")
if(root AND NOT IS_ABSOLUTE "${root}")
  message(FATAL_ERROR "DESTDIR=${root} is not an absolute path: give the one the install had, "
                      "in full")
endif()
file(STRINGS "${MANIFEST}" files)
set(removed 0)
foreach(entry IN LISTS files)
  set(file "${root}${entry}")
  if(NOT EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
    message(STATUS "Already gone: ${file}")
    continue()
  endif()
  message(STATUS "Removing: ${file}")
  file(REMOVE "${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(FATAL_ERROR "cannot remove ${file}")
  endif()
  math(EXPR removed "${removed} + 1")
  get_filename_component(folder "${entry}" DIRECTORY)
  while(folder MATCHES "\\.(lv2|vst3)(/|$)")
    file(GLOB left LIST_DIRECTORIES true "${root}${folder}/*" "${root}${folder}/.*")
    if(left)
      break()
    endif()
    message(STATUS "Removing: ${root}${folder}/")
    file(REMOVE_RECURSE "${root}${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(LENGTH files listed)
if(root)
  message(STATUS "Removed ${removed} of the ${listed} files in ${MANIFEST} under DESTDIR ${root}")
else()
  message(STATUS "Removed ${removed} of the ${listed} files in ${MANIFEST}")
endif()
