#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/ombrel/Vst2Host.h"

namespace ombrel::tool {

// One `--param NAME=VALUE`: a parameter by its name (or its index) and a
// value in the interface's range 0 to 1, or a gain in dB as a module shows
// it ("-6dB", "-6 dB", "-oo dB"), which sets the linear factor 10^(dB/20).
struct ParameterSetting {
    std::string name;
    float value;
    std::optional<double> decibels;  // the gain asked for in dB, -infinity for -oo
    std::string valueText;           // VALUE as given

    static ParameterSetting parse(const std::string& text);
};

// Sets each one; an unknown name is an error, and so is a gain in dB that
// the module does not show back as that gain.
void applyParameters(PluginInstance& plugin, const std::vector<ParameterSetting>& settings);

}  // namespace ombrel::tool
