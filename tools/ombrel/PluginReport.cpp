/*
 * Takes a snapshot of an open plugin and formats it. One step queries the plugin through its
 * record and dispatcher and copies the answers into plain fields; the text and JSON writers then
 * work from those fields alone, so they need no live plugin. Both writers share the helpers that
 * decode the four-character code, the category and the flag bits, which keeps their wording the
 * same. Program and parameter lists are capped, and a count of zero or less gives an empty list.
 */
#include "tools/ombrel/PluginReport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

namespace ombrel::tool {

namespace {

// Hosts list every program and parameter; these bounds only keep a broken
// record's counts from running away.
constexpr std::int32_t kMaxListed = 4096;

// Casting to unsigned makes a negative value print as its 32-bit pattern: -1 gives 0xFFFFFFFF.
std::string hex(std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(value));
    return text;
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

}  // namespace

PluginReport PluginReport::of(const PluginInstance& plugin, const std::string& module)
{
    const AEffect& record = plugin.record();
    PluginReport report;
    report.module = module;
    report.effectName = plugin.text(effGetEffectName);
    report.product = plugin.text(effGetProductString);
    report.vendor = plugin.text(effGetVendorString);
    report.vendorVersion = plugin.dispatch(effGetVendorVersion);
    report.interfaceVersion = plugin.dispatch(effGetVstVersion);
    report.category = plugin.dispatch(effGetPlugCategory);
    report.uniqueID = record.uniqueID;
    report.version = record.version;
    report.inputs = record.numInputs;
    report.outputs = record.numOutputs;
    report.latency = record.initialDelay;
    report.flags = record.flags;
    report.currentProgram = plugin.dispatch(effGetProgram);
    // Read once, ahead of the loop, as the fallback for a plugin that does not answer the indexed
    // query. In that case the current program still gets its name and the others stay empty, as
    // finding their names would mean switching programs.
    const std::string currentName = plugin.text(effGetProgramName);
    for (std::int32_t i = 0; i < std::min(record.numPrograms, kMaxListed); ++i) {
        std::array<char, 1024> name{};
        const bool named = plugin.dispatch(effGetProgramNameIndexed, i, -1, name.data()) != 0;
        // Ends the string even if the plugin filled the whole array without a terminator; the
        // std::string below reads up to the first zero.
        name.back() = '\0';
        report.programs.push_back({i, named                        ? std::string(name.data())
                                      : i == report.currentProgram ? currentName
                                                                   : std::string()});
    }
    for (std::int32_t i = 0; i < std::min(record.numParams, kMaxListed); ++i)
        report.parameters.push_back({i, plugin.parameterName(i), plugin.text(effGetParamLabel, i),
                                     plugin.text(effGetParamDisplay, i), plugin.parameter(i)});
    return report;
}

std::string PluginReport::fourCharacters(std::int32_t code)
{
    std::string text;
    // Goes from the highest byte to the lowest, so the text reads in the order of the hex digits:
    // 0x00414243 gives ".ABC". The range 0x20 to 0x7E is tested by number and so does not depend
    // on the locale.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(static_cast<std::uint32_t>(code) >> shift);
        text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    return text;
}

std::string PluginReport::categoryName(std::intptr_t category)
{
    // A name's position is its category value, so the order must not change. Values outside the
    // table come back as the number in brackets: 12 gives "(12)" and -1 gives "(-1)".
    static constexpr std::array<const char*, 12> names = {
        "unknown", "effect",     "synth",       "analysis",       "mastering", "spacializer",
        "roomFx",  "surroundFx", "restoration", "offlineProcess", "shell",     "generator"};
    if (category >= 0 && static_cast<std::size_t>(category) < names.size())
        return names[static_cast<std::size_t>(category)];
    return std::string("(").append(std::to_string(category)).append(")");
}

std::vector<std::string> PluginReport::flagNames(std::int32_t flags)
{
    static constexpr std::array<std::pair<std::int32_t, const char*>, 10> known = {{
        {effFlagsHasEditor, "effFlagsHasEditor"},
        {effFlagsHasClip, "effFlagsHasClip"},
        {effFlagsHasVu, "effFlagsHasVu"},
        {effFlagsCanMono, "effFlagsCanMono"},
        {effFlagsCanReplacing, "effFlagsCanReplacing"},
        {effFlagsProgramChunks, "effFlagsProgramChunks"},
        {effFlagsIsSynth, "effFlagsIsSynth"},
        {effFlagsNoSoundInStop, "effFlagsNoSoundInStop"},
        {effFlagsExtIsAsync, "effFlagsExtIsAsync"},
        {effFlagsExtHasBuffer, "effFlagsExtHasBuffer"},
    }};
    std::vector<std::string> names;
    // Walks the bits from lowest to highest, so the names come out in bit order whatever the order
    // of the table. A set bit that the table lacks is kept by its number, as in "bit31", rather
    // than dropped.
    for (int bit = 0; bit < 32; ++bit) {
        const auto mask = static_cast<std::int32_t>(1u << bit);
        if (!(flags & mask))
            continue;
        const char* name = nullptr;
        for (const auto& [flag, flagName] : known)
            if (flag == mask)
                name = flagName;
        names.push_back(name ? std::string(name) : std::string("bit").append(std::to_string(bit)));
    }
    return names;
}

std::string PluginReport::text() const
{
    std::ostringstream out;
    out << "module             " << module << "\n"
        << "effect name        " << effectName << "\n"
        << "product            " << product << "\n"
        << "vendor             " << vendor << "\n"
        << "vendor version     " << vendorVersion << "\n"
        << "interface version  " << interfaceVersion << "\n"
        << "unique ID          '" << fourCharacters(uniqueID) << "' " << hex(uniqueID) << "\n"
        << "category           " << categoryName(category) << " (" << category << ")\n"
        << "inputs             " << inputs << "\n"
        << "outputs            " << outputs << "\n"
        << "latency            " << latency << " samples\n"
        << "flags              " << hex(flags);
    for (const std::string& name : flagNames(flags))
        out << " " << name;
    // The leading newline ends the flags line, which the loop above leaves open. The count is of
    // the listed entries, so a plugin with 5000 programs shows 4096.
    out << "\nprograms           " << programs.size() << "\n";
    for (const Program& program : programs)
        out << "  " << program.index << "  " << program.name
            << (program.index == currentProgram ? "  (current)" : "") << "\n";
    out << "parameters         " << parameters.size() << "\n";
    for (const Parameter& parameter : parameters) {
        out << "  " << parameter.index << "  " << parameter.name << " = " << number(parameter.value)
            << "  (" << parameter.display;
        // Many plugins leave the unit empty; skipping it avoids a stray space before the closing
        // bracket.
        if (!parameter.label.empty())
            out << " " << parameter.label;
        out << ")\n";
    }
    return out.str();
}

std::string PluginReport::json() const
{
    using json = nlohmann::ordered_json;
    // JSON has no infinity or NaN, so a parameter value that is not finite is written as null. The
    // display text beside it still shows what the plugin made of it.
    const auto value = [](float x) { return std::isfinite(x) ? json(x) : json(nullptr); };
    // An ordered_json keeps its keys in the order given here, which is thus the order in the
    // output. The two lists start as empty arrays so that a plugin without programs or parameters
    // still yields [] under these keys. The version field appears here but not in the plain text.
    json report = {
        {"module", module},
        {"effectName", effectName},
        {"product", product},
        {"vendor", vendor},
        {"vendorVersion", vendorVersion},
        {"interfaceVersion", interfaceVersion},
        {"uniqueID",
         {{"text", fourCharacters(uniqueID)}, {"hex", hex(uniqueID)}, {"value", uniqueID}}},
        {"category", {{"name", categoryName(category)}, {"value", category}}},
        {"version", version},
        {"inputs", inputs},
        {"outputs", outputs},
        {"latency", latency},
        {"flags", {{"value", flags}, {"hex", hex(flags)}, {"names", flagNames(flags)}}},
        {"currentProgram", currentProgram},
        {"programs", json::array()},
        {"parameters", json::array()},
    };
    for (const Program& program : programs)
        report["programs"].push_back({{"index", program.index}, {"name", program.name}});
    for (const Parameter& parameter : parameters)
        report["parameters"].push_back({{"index", parameter.index},
                                        {"name", parameter.name},
                                        {"label", parameter.label},
                                        {"value", value(parameter.value)},
                                        {"display", parameter.display}});
    // Names come from the plugin and may not be valid UTF-8. With the replace handler a bad byte
    // becomes U+FFFD; the default handler would throw and lose the whole report. Valid non-ASCII
    // text is written unescaped.
    return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace ombrel::tool
