#pragma once

// Marks a module's export: a C name, and on Linux visible outside the module
// (the version script keeps it the only one). On Windows the DLL's export
// table, which ombrel_add_plugin_module writes, names it instead.
#if defined(_WIN32)
#define OMBREL_EXPORT extern "C"
#else
#define OMBREL_EXPORT extern "C" __attribute__((visibility("default")))
#endif
