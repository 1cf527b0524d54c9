#include "fuzz/LoadedModule.h"

#include <cstdio>
#include <cstdlib>

#include "tests/ModuleLoader.h"
#include "tests/TestHost.h"
#include "vst2/Opcodes.h"

using namespace ombrel::vst2;

using ombrel::test::TestHost;

namespace ombrel::fuzz {

namespace {

using PluginMain = AEffect* (*)(audioMasterCallback);

PluginMain pluginMain = nullptr;

}  // namespace

void fail(const char* what)
{
    std::fprintf(stderr, "broken rule: %s\n", what);
    std::abort();
}

void LoadedModule::load(const char* path)
{
    void* module = test::loadModule(path);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, test::loadError().c_str());
        std::exit(2);
    }
    pluginMain = reinterpret_cast<PluginMain>(test::findSymbol(module, "main"));
    require(pluginMain != nullptr, "the module exports main");
}

AEffect* LoadedModule::create()
{
    TestHost::reset();
    AEffect* effect = pluginMain(TestHost::callback);
    require(TestHost::callCount() == 1 && TestHost::calls()[0].opcode == audioMasterVersion,
            "main asks its host for the version, once");
    require(effect != nullptr && effect->magic == kEffectMagic, "main gives a record");
    return effect;
}

void LoadedModule::close(AEffect* effect)
{
    require(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f) == 1, "effClose answers 1");
    require(TestHost::callCount() == 1, "the module calls its host only for the version, from main");
}

}  // namespace ombrel::fuzz
