// The module's one export, clap_entry, and the factory it hands out, which
// makes the one plug-in of AllpassPlugin.cpp.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "formats/ModuleExport.h"
#include "formats/clap/AllpassPlugin.h"
#include "interfaces/clap/Interface.h"

namespace ombrel::clap {

namespace {

// Any thread.
std::uint32_t pluginCount(const PluginFactory*)
{
    return 1;
}

// Any thread.
const PluginDescriptor* pluginDescriptor(const PluginFactory*, std::uint32_t index)
{
    return index == 0 ? &kAllpassDescriptor : nullptr;
}

// Any thread; calls nothing of the host.
const Plugin* createPlugin(const PluginFactory*, const Host* host, const char* pluginId)
{
    if (!host || !isCompatible(host->version) || !pluginId || std::strcmp(pluginId, kAllpassDescriptor.id) != 0)
        return nullptr;
    return createAllpassPlugin(host);
}

constexpr PluginFactory kFactory = {pluginCount, pluginDescriptor, createPlugin};

// How many init calls deinit has not undone yet. A wrapper and its host may
// both init the module; there is nothing to set up, so init only counts.
std::atomic<int> initCalls{0};

// Any thread, never at the same time as another init or deinit.
bool entryInit(const char*)
{
    initCalls.fetch_add(1);
    return true;
}

void entryDeinit()
{
    if (initCalls.load() > 0)
        initCalls.fetch_sub(1);
}

// Any thread: the factory, once the module is initialised.
const void* entryGetFactory(const char* factoryId)
{
    if (initCalls.load() == 0 || !factoryId || std::strcmp(factoryId, kPluginFactoryId) != 0)
        return nullptr;
    return &kFactory;
}

}  // namespace

}  // namespace ombrel::clap

// The module's one export. OMBREL_EXPORT on the object itself: a const
// object inside an extern "C" { } block would have internal linkage.
OMBREL_EXPORT const ombrel::clap::PluginEntry clap_entry = {
    ombrel::clap::kInterfaceVersion,
    ombrel::clap::entryInit,
    ombrel::clap::entryDeinit,
    ombrel::clap::entryGetFactory,
};
