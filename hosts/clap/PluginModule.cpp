#include "clap/PluginModule.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ombrel::hosts::clap {

namespace {

#if defined(_WIN32)
void* load(const char* path) { return LoadLibraryA(path); }
std::string loadError() { return "LoadLibrary error " + std::to_string(GetLastError()); }
void* symbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void unload(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
void* load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
std::string loadError()
{
    const char* reason = dlerror();
    return reason ? reason : "no error from dlopen";
}
void* symbol(void* module, const char* name) { return dlsym(module, name); }
void unload(void* module) { dlclose(module); }
#endif

}  // namespace

PluginModule::PluginModule(const std::string& path)
{
    handle_ = load(path.c_str());
    if (!handle_) {
        error_ = loadError();
        return;
    }
    entry_ = static_cast<const ombrel::clap::PluginEntry*>(symbol(handle_, "clap_entry"));
    if (!entry_) {
        error_ = "no clap_entry in " + path;
        return;
    }
    if (!ombrel::clap::isCompatible(entry_->version) || !entry_->init || !entry_->deinit || !entry_->getFactory) {
        error_ = "clap_entry of an incompatible version";
        return;
    }
    initialised_ = entry_->init(path.c_str());
    if (!initialised_) {
        error_ = "clap_entry.init failed";
        return;
    }
    factory_ = static_cast<const ombrel::clap::PluginFactory*>(entry_->getFactory(ombrel::clap::kPluginFactoryId));
    if (!factory_)
        error_ = "no plug-in factory";
}

PluginModule::~PluginModule()
{
    if (initialised_)
        entry_->deinit();
    if (handle_)
        unload(handle_);
}

}  // namespace ombrel::hosts::clap
