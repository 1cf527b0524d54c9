/*
 * Loads the module, applies the requested parameters and prints a report on it as text or JSON.
 */
#include "tools/ombrel/InfoCommand.h"

#include <cstdio>

#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/ModuleLocation.h"
#include "tools/ombrel/ParameterSetting.h"
#include "tools/ombrel/PluginReport.h"
#include "tools/ombrel/Vst2Host.h"

namespace ombrel::tool {

namespace {

constexpr float kSampleRate = 44100.0f;
constexpr std::int32_t kBlockSize = 512;

}  // namespace

int infoCommand(const std::vector<std::string>& words)
{
    const Arguments arguments(words, {.flags = {"json", "verbose"},
                                      .valued = {"plugin"},
                                      .repeatable = {"param"},
                                      .minPositional = 0,
                                      .maxPositional = 0});
    // Set before the module is loaded, so that requests made while it starts up are printed too.
    HostCallback::instance().setVerbose(arguments.has("verbose"));
    std::vector<ParameterSetting> settings;
    // All settings are parsed before the module is loaded, and applied before the report is taken,
    // so the report sees the plugin with them in place.
    for (const std::string& text : arguments.values("param"))
        settings.push_back(ParameterSetting::parse(text));
    const std::string path = moduleLocation(arguments.value("plugin"));
    const PluginModule module(path);
    // Declared after module, so it is destroyed first, while the module still exists.
    PluginInstance plugin(module, kSampleRate, kBlockSize);
    applyParameters(plugin, settings);
    const PluginReport report = PluginReport::of(plugin, path);
    const std::string text = arguments.has("json") ? report.json() : report.text();
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace ombrel::tool
