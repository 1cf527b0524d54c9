// The module's exports: GetPluginFactory, and the entry and exit pair that
// hosts call once after loading and before unloading (ModuleEntry and
// ModuleExit on Linux, InitDll and ExitDll on Windows: the export table is
// written by ombrel_add_plugin_module). The module has
// nothing to set up: the factory is a static object.

#include "formats/ModuleExport.h"
#include "formats/vst3/PluginFactory.h"

namespace {

ombrel::vst3::PluginFactory factory;

}  // namespace

// Any thread; the host releases the factory when done with it.
OMBREL_EXPORT ombrel::vst3::IPluginFactory* GetPluginFactory()
{
    factory.addRef();
    return &factory;
}

#if defined(_WIN32)
OMBREL_EXPORT bool InitDll()
{
    return true;
}

OMBREL_EXPORT bool ExitDll()
{
    return true;
}
#else
OMBREL_EXPORT bool ModuleEntry(void*)
{
    return true;
}

OMBREL_EXPORT bool ModuleExit()
{
    return true;
}
#endif
