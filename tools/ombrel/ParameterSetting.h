#pragma once

#include <string>
#include <vector>

#include "tools/ombrel/Vst2Host.h"

namespace ombrel::tool {

// One `--param NAME=VALUE`: a parameter by its name (or its index) and a
// value in the interface's range 0 to 1.
struct ParameterSetting {
    std::string name;
    float value;

    static ParameterSetting parse(const std::string& text);
};

// Sets each one; an unknown name is an error.
void applyParameters(PluginInstance& plugin, const std::vector<ParameterSetting>& settings);

}  // namespace ombrel::tool
