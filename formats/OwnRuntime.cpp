// Linked into every plug-in module that carries its own copy of the C++
// runtime. That runtime takes a reserve for exceptions (about 70 KB) when
// the module is loaded and never gives it back. Hosts load and unload a
// module many times while they scan for plug-ins, so the module returns the
// reserve itself when it is unloaded.

#include <version>  // names the C++ runtime in use

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres() __attribute__((weak));
}

__attribute__((destructor)) static void releaseRuntimeReserve()
{
    if (__gnu_cxx::__freeres)
        __gnu_cxx::__freeres();
}
#endif
