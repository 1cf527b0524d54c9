/*
 * Keeps one plug-in module for the whole process, and makes and closes instances of it through a
 * shared host callback. load must come before create, which goes straight to the module's entry.
 * create resets the callback's count and close reads it again, so calls made in between show up.
 */
#include "fuzz/LoadedModule.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "hosts/vst2/HostCallback.h"
#include "hosts/vst2/PluginModule.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

using ombrel::hosts::vst2::HostCallback;
using ombrel::hosts::vst2::PluginModule;

namespace ombrel::fuzz {

namespace {

std::optional<PluginModule> module;

}  // namespace

void fail(const char* what)
{
    std::fprintf(stderr, "broken rule: %s\n", what);
    std::abort();
}

void LoadedModule::load(const char* path)
{
    try {
        module.emplace(path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::exit(2);
    }
}

AEffect* LoadedModule::create()
{
    HostCallback& host = HostCallback::instance();
    host.reset();
    AEffect* effect = module->entry()(HostCallback::callback);
    // The count is tested first, so requests()[0] is read only when there is a request.
    require(host.callCount() == 1 && host.requests()[0].opcode == audioMasterVersion,
            "main asks its host for the version, once");
    require(effect != nullptr && effect->magic == kEffectMagic, "main gives a record");
    return effect;
}

void LoadedModule::close(AEffect* effect)
{
    require(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f) == 1, "effClose answers 1");
    // Still the 1 left by create; a call during effClose itself would make it 2.
    require(HostCallback::instance().callCount() == 1,
            "the module calls its host only for the version, from main");
}

}  // namespace ombrel::fuzz
