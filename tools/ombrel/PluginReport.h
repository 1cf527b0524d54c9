#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ombrel/Vst2Host.h"

namespace ombrel::tool {

// What a host sees of an open module: identity, layout, flags, programs
// and parameters, as text for people or as JSON.
struct PluginReport {
    struct Program {
        std::int32_t index;
        std::string name;
    };
    struct Parameter {
        std::int32_t index;
        std::string name, label, display;
        float value;
    };

    std::string module;
    std::string effectName, product, vendor;
    std::intptr_t vendorVersion = 0, interfaceVersion = 0, category = 0;
    std::int32_t uniqueID = 0, version = 0, inputs = 0, outputs = 0, latency = 0, flags = 0;
    std::intptr_t currentProgram = 0;
    std::vector<Program> programs;
    std::vector<Parameter> parameters;

    static PluginReport of(const PluginInstance& plugin, const std::string& module);

    std::string text() const;
    std::string json() const;

    // 'Ombl' for 0x4F6D626C; bytes that are not printable show as '.'.
    static std::string fourCharacters(std::int32_t code);
    static std::string categoryName(std::intptr_t category);
    static std::vector<std::string> flagNames(std::int32_t flags);
};

}  // namespace ombrel::tool
