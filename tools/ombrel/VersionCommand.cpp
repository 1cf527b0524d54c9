/*
 * Prints the tool's own version first, then loads the module and asks it for its name and vendor
 * version; a load failure surfaces as an exception that main reports.
 */
#include "tools/ombrel/VersionCommand.h"

#include <cstdio>

#include "interfaces/vst2/Opcodes.h"
#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/ModuleLocation.h"
#include "tools/ombrel/Vst2Host.h"

namespace ombrel::tool {

int versionCommand(const std::vector<std::string>& words)
{
    const Arguments arguments(words, {.flags = {"verbose"},
                                      .valued = {"plugin"},
                                      .repeatable = {},
                                      .minPositional = 0,
                                      .maxPositional = 0});
    HostCallback::instance().setVerbose(arguments.has("verbose"));
    // The tool's own version stands even when no module can be loaded.
    std::printf("ombrel %s\n", OMBREL_TOOL_VERSION);
    // main prints an exception's text to stderr before it flushes stdout, so without this a piped
    // version line would come out after the error.
    std::fflush(stdout);
    const std::string path = moduleLocation(arguments.value("plugin"));
    const PluginModule module(path);
    // Declared after the module, so it is destroyed first, while the module still exists.
    const PluginInstance plugin(module, 44100.0f, 512);
    std::string name = plugin.text(vst2::effGetProductString);
    // The product name wins; the effect name is only a fallback, and both may be empty.
    if (name.empty())
        name = plugin.text(vst2::effGetEffectName);
    std::printf("module %s, vendor version %lld (%s)\n",
                name.empty() ? "without a name" : name.c_str(),
                static_cast<long long>(plugin.dispatch(vst2::effGetVendorVersion)), path.c_str());
    return 0;
}

}  // namespace ombrel::tool
