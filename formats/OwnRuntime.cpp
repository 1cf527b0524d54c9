// Linked into every plug-in module, which carries its own copy of what it
// uses of the C++ runtime, so that it loads into any host process whatever
// C++ runtime the host has.

#if defined(_WIN32)
// The DLL links the whole runtime statically. That runtime takes a reserve
// for exceptions (about 70 KB) when the DLL is loaded and never gives it
// back; hosts load and unload a module many times while they scan for
// plug-ins, so the DLL returns the reserve itself. Windows tells a DLL of
// every process and thread attach and detach. The module has nothing to set
// up, and the reserve to give back when FreeLibrary unloads it. At process
// exit (`reserved` not null) there is nothing to return.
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
// On Linux the module takes only a few pieces of the runtime, and none that
// throws: the runtime's throwing machinery and its unwinder ask for symbols
// of a newer C library than the oldest the module loads on. The plug-in side
// is built without exceptions and allocates only with the nothrow `new`, so
// these are all the allocation functions it needs; the runtime's own nothrow
// `new` would call the throwing one inside a try block. Each `delete`
// stays the runtime's (a call of `free`). The version script keeps them
// all inside the module.
#include <cstdint>
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    // aligned_alloc takes a size that is a multiple of the alignment.
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t wanted = size == 0 ? 1 : size;
    if (wanted > SIZE_MAX - (align - 1))
        return nullptr;
    return std::aligned_alloc(align, (wanted + align - 1) & ~(align - 1));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, alignment, tag);
}

// glibc 2.38 gave fmod a new symbol version (only its error reporting
// changed; the result of fmod is exact in every version), so a module linked
// on a newer system would not load on an older one. The link wraps fmod
// (-Wl,--wrap=fmod) and sends the module's calls to the version every glibc
// of this processor has.
extern "C" double ombrel_oldest_fmod(double x, double y);
#if defined(__x86_64__)
__asm__(".symver ombrel_oldest_fmod, fmod@GLIBC_2.2.5");
#elif defined(__aarch64__)
__asm__(".symver ombrel_oldest_fmod, fmod@GLIBC_2.17");
#else
#error "name the oldest glibc version of fmod on this processor"
#endif
extern "C" double __wrap_fmod(double x, double y)
{
    return ombrel_oldest_fmod(x, y);
}
#endif
