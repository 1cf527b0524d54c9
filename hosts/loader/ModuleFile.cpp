/*
 * Loads one module file into the process and looks up symbols in it, through LoadLibrary on
 * Windows and dlopen elsewhere. The constructor either ends with a loaded handle or throws, so the
 * destructor and symbol() use the handle without testing it. On POSIX systems symbol() also checks
 * which loaded object a found address belongs to.
 */
#include "hosts/loader/ModuleFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace ombrel::hosts::loader {

ModuleFile::ModuleFile(const std::string& path) : path_(path)
{
    struct stat status { };
    // Checked before the loader runs, so that a missing file or a directory gets a plain reason of
    // its own. stat follows symbolic links, so a link to a regular file passes.
    if (stat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot load module " + path + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error("cannot load module " + path + ": not a file");
#if defined(_WIN32)
    handle_ = LoadLibraryA(path.c_str());
    if (!handle_)
        throw std::runtime_error("cannot load module " + path + ": LoadLibrary error " +
                                 std::to_string(GetLastError()));
#else
    // dlopen searches the library path for a bare name; a path never does.
    const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load
    // instead of a later call. RTLD_LOCAL keeps its symbols from resolving those of libraries
    // loaded afterwards.
    handle_ = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = dlerror();
        throw std::runtime_error("cannot load module " + path + ": " +
                                 (reason ? reason : "unknown error"));
    }
#endif
}

ModuleFile::~ModuleFile()
{
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

void* ModuleFile::symbol(const char* name) const
{
#if defined(_WIN32)
    // A DLL's export table holds its own entries only.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    void* found = dlsym(handle_, name);
    if (!found)
        return nullptr;
    // dlsym on a handle also searches the module's dependencies. The address is therefore traced
    // to its containing object, which must have this module's load base or file name; if either
    // query fails, the symbol counts as not found.
    link_map* module = nullptr;
    Dl_info info{};
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &module) != 0 || !dladdr(found, &info))
        return nullptr;
    return info.dli_fbase == reinterpret_cast<void*>(module->l_addr) ||
                   std::strcmp(info.dli_fname, module->l_name) == 0
               ? found
               : nullptr;
#endif
}

}  // namespace ombrel::hosts::loader
