#include "tools/ombrel/ParameterSetting.h"

#include <algorithm>
#include <cctype>

#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::int32_t findParameter(const PluginInstance& plugin, const std::string& name)
{
    const std::int32_t count = plugin.record().numParams;
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < count; ++i)
        names.push_back(trimmed(plugin.parameterName(i)));
    for (std::int32_t i = 0; i < count; ++i)
        if (names[static_cast<std::size_t>(i)] == name)
            return i;
    for (std::int32_t i = 0; i < count; ++i)
        if (equalIgnoringCase(names[static_cast<std::size_t>(i)], name))
            return i;
    if (const auto index = parseNumber(name);
        index && *index >= 0 && *index < count && *index == static_cast<std::int32_t>(*index) &&
        std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
        return static_cast<std::int32_t>(*index);
    throw ToolError("the module has no parameter '" + name + "' (see `ombrel info`)");
}

}  // namespace

ParameterSetting ParameterSetting::parse(const std::string& text)
{
    const auto equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        throw ToolError("--param: '" + text + "' is not NAME=VALUE");
    const std::string valueText = text.substr(equals + 1);
    const auto value = parseNumber(valueText);
    if (!value)
        throw ToolError("--param: '" + valueText + "' is not a number");
    if (*value < 0.0 || *value > 1.0)
        throw ToolError("--param: " + valueText + " is outside the parameter range 0 to 1");
    return {text.substr(0, equals), static_cast<float>(*value)};
}

void applyParameters(PluginInstance& plugin, const std::vector<ParameterSetting>& settings)
{
    for (const ParameterSetting& setting : settings)
        plugin.setParameter(findParameter(plugin, setting.name), setting.value);
}

}  // namespace ombrel::tool
