// Linked into every plug-in module, which carries its own copy of the C++
// runtime. That runtime takes a reserve for exceptions (about 70 KB) when
// the module is loaded and never gives it back. Hosts load and unload a
// module many times while they scan for plug-ins, so the module returns the
// reserve itself when it is unloaded.

#if defined(_WIN32)
// Windows tells a DLL of every process and thread attach and detach. The
// module has nothing to set up, and the reserve to give back when
// FreeLibrary unloads it. At process exit (`reserved` not null) there is
// nothing to return.
#include <windows.h>

#include <cstddef>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres();
}
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, [[maybe_unused]] DWORD reason,
                               [[maybe_unused]] LPVOID reserved)
{
#if defined(__GLIBCXX__)
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
        __gnu_cxx::__freeres();
#endif
    return TRUE;
}

#else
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
#endif
