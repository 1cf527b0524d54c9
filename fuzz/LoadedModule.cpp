#include "fuzz/LoadedModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "vst2/Opcodes.h"

using namespace ombrel::vst2;

namespace ombrel::fuzz {

namespace {

using PluginMain = AEffect* (*)(audioMasterCallback);

PluginMain pluginMain = nullptr;
bool creating = false;

}  // namespace

void fail(const char* what)
{
    std::fprintf(stderr, "broken rule: %s\n", what);
    std::abort();
}

void LoadedModule::load(const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        std::exit(2);
    }
    pluginMain = reinterpret_cast<PluginMain>(dlsym(handle, "main"));
    require(pluginMain != nullptr, "the module exports main");
}

AEffect* LoadedModule::create()
{
    creating = true;
    AEffect* effect = pluginMain(host);
    creating = false;
    require(effect != nullptr && effect->magic == kEffectMagic, "main gives a record");
    return effect;
}

std::intptr_t LoadedModule::host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t,
                                 void*, float)
{
    require(creating && opcode == audioMasterVersion,
            "the module calls its host only for the version, from main");
    return 2400;
}

}  // namespace ombrel::fuzz
