/*
 * Turns NAME=VALUE texts into settings and applies them to an open plugin. Parsing needs no
 * plugin: it checks the value's form and range and converts a gain in dB to a linear factor,
 * keeping the dB figure beside it. Applying looks each name up in the plugin, sets the value and,
 * where a dB figure was kept, reads the plugin's display text back and compares the two. Bad input
 * at either stage ends in a ToolError, so a setting that fails leaves the ones before it already
 * set on the plugin.
 */
#include "tools/ombrel/ParameterSetting.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "interfaces/vst2/Opcodes.h"
#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The sizes are compared first because std::equal takes its length from a alone and would read
// past a shorter b. The lambda takes unsigned char since std::tolower is undefined for negative
// values other than EOF.
bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Tries an exact name, then one that differs in case, then an index. The order lets two names that
// differ only in case both be reached, and lets a parameter actually named "2" win over the
// parameter at index 2. Among equal names the lowest index wins.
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
    // The digits test admits plain indexes alone, so a text such as "1.0" or "1e0" is refused even
    // where its number is whole and in range.
    if (const auto index = parseNumber(name);
        index && *index >= 0 && *index < count && *index == static_cast<std::int32_t>(*index) &&
        std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
        return static_cast<std::int32_t>(*index);
    throw ToolError("the module has no parameter '" + name + "' (see `ombrel info`)");
}

// A gain in dB as the module's texts show it: a number or -oo, then dB,
// with or without a space between them.
std::optional<double> decibelsOf(const std::string& text)
{
    // The caller has checked that the text ends in two characters that spell dB, so the
    // subtraction cannot wrap. "-6 dB" becomes "-6 " here and "-6" after the erase.
    std::string number = text.substr(0, text.size() - 2);
    number.erase(number.find_last_not_of(" \t") + 1);
    if (number == "-oo")
        return kMinusInfinity;
    return parseNumber(number);
}

// Whether a parameter's display text ("-6.02059", "-6.0 dB", "-oo") shows
// this gain: to within one and a half units of the last place it shows, as
// the text may be cut off or rounded.
bool showsDecibels(const std::string& display, double decibels)
{
    const std::string text = trimmed(display);
    // Tested ahead of strtod, which finds no number in "-oo" and would make the text look
    // unreadable.
    if (text.starts_with("-oo"))
        return decibels == kMinusInfinity;
    const char* start = text.c_str();
    char* end = nullptr;
    const double shown = std::strtod(start, &end);
    if (end == start)
        return false;
    if (std::isinf(shown) || std::isinf(decibels))
        return shown == decibels;
    // The digits after the point set the tolerance: "-6.0 dB" has one place and allows 0.15, while
    // "-6.02059" has five and allows 0.000015. A number without a point allows 1.5.
    const char* point = std::find(start, static_cast<const char*>(end), '.');
    const auto places = static_cast<double>(point == end ? 0 : end - point - 1);
    return std::fabs(shown - decibels) <= 1.5 * std::pow(10.0, -places);
}

}  // namespace

ParameterSetting ParameterSetting::parse(const std::string& text)
{
    // Splitting at the last '=' lets a name contain one: "a=b=0.5" sets "a=b" to 0.5. An empty
    // name is refused.
    const auto equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        throw ToolError("--param: '" + text + "' is not NAME=VALUE");
    const std::string name = text.substr(0, equals), valueText = text.substr(equals + 1);
    // "-oo", as the module shows a gain of 0, is taken as "-oo dB".
    if (valueText == "-oo" ||
        (valueText.size() >= 2 && equalIgnoringCase(valueText.substr(valueText.size() - 2), "dB"))) {
        const auto decibels = valueText == "-oo" ? kMinusInfinity : decibelsOf(valueText);
        if (!decibels)
            throw ToolError("--param: '" + valueText + "' is not a number of dB");
        if (*decibels > 0.0)
            throw ToolError("--param: " + valueText +
                            " is above 0 dB, the most that a gain from 0 to 1 gives");
        // -6 dB gives 10^(-0.3), about 0.501, and -oo gives exactly 0. The test below therefore
        // needs isfinite to tell a requested 0 from a finite gain that underflowed.
        const auto value = static_cast<float>(std::pow(10.0, *decibels / 20.0));
        if (value == 0.0f && std::isfinite(*decibels))
            throw ToolError("--param: " + valueText +
                            " is a gain too small for a 32-bit value, which rounds it to 0; "
                            "give -oodB for 0");
        return {name, value, decibels, valueText};
    }
    const auto number = parseNumber(valueText);
    if (!number)
        throw ToolError("--param: '" + valueText + "' is not a number");
    if (*number < 0.0 || *number > 1.0)
        throw ToolError("--param: " + valueText + " is outside the parameter range 0 to 1");
    // -0 is 0: the module gets +0.
    const float value = static_cast<float>(*number) + 0.0f;
    if (value == 0.0f && *number != 0.0)
        throw ToolError("--param: " + valueText +
                        " is not 0 but a 32-bit value rounds it to 0; give 0, or 1e-45 or more");
    return {name, value, std::nullopt, valueText};
}

void applyParameters(PluginInstance& plugin, const std::vector<ParameterSetting>& settings)
{
    for (const ParameterSetting& setting : settings) {
        const std::int32_t index = findParameter(plugin, setting.name);
        plugin.setParameter(index, setting.value);
        // A host cannot know how a module turns values into dB: a gain in
        // dB is taken only where the module's own text shows it back.
        if (!setting.decibels)
            continue;
        // Read straight after this value is set and before the next setting, so the text reflects
        // this change and not a later one.
        const std::string display = plugin.text(vst2::effGetParamDisplay, index);
        if (!showsDecibels(display, *setting.decibels)) {
            char value[32];
            std::snprintf(value, sizeof value, "%g", setting.value);
            throw ToolError("--param: the module shows " + setting.name + " = " + value + " as '" +
                            trimmed(display) + "', not as " + setting.valueText +
                            "; give a value from 0 to 1");
        }
    }
}

}  // namespace ombrel::tool
