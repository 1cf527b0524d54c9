/*
 * Finds the entry function of a loaded module and calls it to make effect records. The constructor
 * settles which entry is used, and createEffect() passes it the host callback and checks the
 * record before handing it on.
 */
#include "hosts/vst2/PluginModule.h"

#include <cstdio>
#include <stdexcept>

#include "hosts/vst2/HostCallback.h"

using namespace ombrel::vst2;

namespace ombrel::hosts::vst2 {

namespace {

// Far more than any module has; a record claiming more is broken.
constexpr std::int32_t kMaxChannels = 1024;

}  // namespace

PluginModule::PluginModule(const std::string& path) : file_(path)
{
    // The current name is tried before the older "main". If neither exists the throw unloads the
    // file again, since file_ is already constructed.
    void* entry = file_.symbol("VSTPluginMain");
    if (!entry)
        entry = file_.symbol("main");
    if (!entry)
        throw std::runtime_error("module " + path + " has no entry (neither VSTPluginMain nor main)");
    entry_ = reinterpret_cast<Entry>(entry);
}

AEffect* PluginModule::createEffect() const
{
    AEffect* effect = entry_(&HostCallback::callback);
    if (!effect)
        throw std::runtime_error("module " + path() + " answered no plug-in record");
    // The magic comes before the other fields, because without it they mean nothing. The message
    // shows it as "0x" and eight hex digits, which fit in 16 bytes with the zero byte.
    if (effect->magic != kEffectMagic) {
        char magic[16];
        std::snprintf(magic, sizeof magic, "0x%08X", static_cast<unsigned>(effect->magic));
        throw std::runtime_error("module " + path() + " answered a record with the wrong magic " + magic);
    }
    if (!effect->dispatcher)
        throw std::runtime_error("module " + path() + " answered a record without a dispatcher");
    // Channel counts from 0 to 1024 pass and 1025 is refused. Parameters and programs have no
    // upper limit here.
    if (effect->numInputs < 0 || effect->numOutputs < 0 || effect->numParams < 0 ||
        effect->numPrograms < 0 || effect->numInputs > kMaxChannels ||
        effect->numOutputs > kMaxChannels)
        throw std::runtime_error("module " + path() + " answered a record with impossible counts");
    return effect;
}

}  // namespace ombrel::hosts::vst2
