# How a plug-in module is linked on Linux: it exports only the entries its
# version script names (-fvisibility=hidden alone still exports weak template
# instances) and carries its own C++ runtime, so that it loads into any host
# process whatever C++ runtime the host has, and gives that runtime's
# exception reserve back when it is unloaded.
function(ombrel_link_plugin_module target exports)
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
  # Under the sanitizers their runtime lives in the host process: the module
  # then shares the process's C++ runtime, so that they see its allocations,
  # and its calls into them are resolved when it is loaded.
  if(NOT OMBREL_SANITIZE)
    target_link_options(${target} PRIVATE
      -Wl,--no-undefined
      -static-libstdc++ -static-libgcc)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/formats/OwnRuntime.cpp)
  endif()
endfunction()
