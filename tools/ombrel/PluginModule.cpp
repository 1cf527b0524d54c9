/*
 * Loads a plug-in module with the dynamic loader, finds its entry function and calls it to make
 * effect records. The constructor either leaves both the handle and the entry set or throws, so
 * the other methods use them unchecked. Each record from createEffect() runs code inside the
 * loaded module, which is why the module has to outlive it.
 */
#include "tools/ombrel/PluginModule.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/ombrel/HostCallback.h"
#include "tools/ombrel/ToolError.h"

using namespace ombrel::vst2;

namespace ombrel::tool {

namespace {

// A symbol found through the handle may come from one of the module's
// libraries; only the module's own definition counts as its entry.
void* ownSymbol(void* handle, const char* name)
{
    void* symbol = dlsym(handle, name);
    if (!symbol)
        return nullptr;
    link_map* module = nullptr;
    Dl_info info{};
    // dlinfo reports success as 0 but dladdr as nonzero. If either fails, the owner is unknown and
    // the symbol counts as absent.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &module) != 0 || !dladdr(symbol, &info))
        return nullptr;
    // Either the load address or the file name may identify the owner; the address alone would
    // miss a module whose first segment is not linked at address 0.
    return info.dli_fbase == reinterpret_cast<void*>(module->l_addr) ||
                   std::strcmp(info.dli_fname, module->l_name) == 0
               ? symbol
               : nullptr;
}

}  // namespace

PluginModule::PluginModule(const std::string& path) : path_(path)
{
    struct stat status { };
    if (stat(path.c_str(), &status) != 0)
        throw ToolError("cannot load module " + path + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw ToolError("cannot load module " + path + ": not a file");
    // dlopen searches the library path for a bare name; a path never does.
    const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here and not in the middle of processing.
    // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded later.
    handle_ = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror() clears the message as it returns it, so it is called once and kept.
        const char* reason = dlerror();
        throw ToolError("cannot load module " + path + ": " + (reason ? reason : "unknown error"));
    }
    void* entry = ownSymbol(handle_, "VSTPluginMain");
    if (!entry)
        entry = ownSymbol(handle_, "main");
    if (!entry) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        dlclose(handle_);
        throw ToolError("module " + path + " has no entry (neither VSTPluginMain nor main)");
    }
    entry_ = reinterpret_cast<Entry>(entry);
}

PluginModule::~PluginModule()
{
    dlclose(handle_);
}

AEffect* PluginModule::createEffect() const
{
    AEffect* effect = entry_(&HostCallback::callback);
    if (!effect)
        throw ToolError("module " + path_ + " answered no plug-in record");
    // Checked before the dispatcher, since without the magic the other fields cannot be taken to
    // mean anything.
    if (effect->magic != kEffectMagic) {
        char magic[16];
        std::snprintf(magic, sizeof magic, "0x%08X", static_cast<unsigned>(effect->magic));
        throw ToolError("module " + path_ + " answered a record with the wrong magic " + magic);
    }
    if (!effect->dispatcher)
        throw ToolError("module " + path_ + " answered a record without a dispatcher");
    return effect;
}

}  // namespace ombrel::tool
