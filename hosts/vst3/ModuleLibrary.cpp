/*
 * Loads a VST 3 module, runs its entry and fetches its factory, hiding the platform's loader
 * behind four small functions. The constructor does not throw for a failed step: it stores a
 * reason and returns, leaving the factory null. The destructor then undoes only the steps that
 * succeeded.
 */
#include "vst3/ModuleLibrary.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ombrel::hosts::vst3 {

using namespace ombrel::vst3;

namespace {

#if defined(_WIN32)
void* openLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }
std::string openError() { return "LoadLibrary error " + std::to_string(GetLastError()); }
void* symbolOf(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
// Has to be called directly after the failed load, because later loader or system calls can
// replace the stored error. The fallback text avoids building a string from a null pointer.
std::string openError()
{
    const char* reason = dlerror();
    return reason ? reason : "no error from dlopen";
}
void* symbolOf(void* library, const char* name) { return dlsym(library, name); }
void closeLibrary(void* library) { dlclose(library); }
#endif

}  // namespace

ModuleLibrary::ModuleLibrary(const std::string& binaryPath)
{
    library_ = openLibrary(binaryPath);
    if (!library_) {
        error_ = openError();
        return;
    }
#if defined(_WIN32)
    const auto entry = reinterpret_cast<InitDllProc>(symbolOf(library_, "InitDll"));
    // InitDll is optional: without it loading goes on, but entered_ stays false and ExitDll is not
    // called later.
    entered_ = entry && entry();
    if (entry && !entered_) {
        error_ = "InitDll failed";
        return;
    }
#else
    const auto entry = reinterpret_cast<ModuleEntryProc>(symbolOf(library_, "ModuleEntry"));
    // Unlike InitDll, ModuleEntry is required, and it receives the library handle. A missing entry
    // and a failing one get different messages.
    if (!entry || !entry(library_)) {
        error_ = entry ? "ModuleEntry failed" : "no ModuleEntry";
        return;
    }
    entered_ = true;
#endif
    const auto getFactory = reinterpret_cast<GetFactoryProc>(symbolOf(library_, "GetPluginFactory"));
    // The reference that GetPluginFactory returns is kept here and released in the destructor.
    factory_ = getFactory ? getFactory() : nullptr;
    if (!factory_)
        error_ = getFactory ? "GetPluginFactory gave no factory" : "no GetPluginFactory";
}

ModuleLibrary::~ModuleLibrary()
{
    // The factory's code lives in the library, so it is released before the module's exit function
    // runs, and both come before the unload.
    if (factory_)
        factory_->release();
    // The exit function pairs with a successful entry, so it is skipped when the entry failed or
    // did not run.
    if (entered_) {
#if defined(_WIN32)
        if (const auto exit = reinterpret_cast<ExitDllProc>(symbolOf(library_, "ExitDll")))
            exit();
#else
        if (const auto exit = reinterpret_cast<ModuleExitProc>(symbolOf(library_, "ModuleExit")))
            exit();
#endif
    }
    if (library_)
        closeLibrary(library_);
}

}  // namespace ombrel::hosts::vst3
