#include "tools/ombrel/DemoCommand.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/AudioFileWriter.h"
#include "tools/ombrel/DemoMaterial.h"
#include "tools/ombrel/FrequencyResponse.h"
#include "tools/ombrel/ImpulseResponse.h"
#include "tools/ombrel/LevelStats.h"
#include "tools/ombrel/ModuleLocation.h"
#include "tools/ombrel/Renderer.h"
#include "tools/ombrel/ToolError.h"
#include "tools/ombrel/Vst2Host.h"
#include "vst2/Opcodes.h"

using namespace ombrel::vst2;

namespace ombrel::tool {

namespace {

constexpr int kRate = 48000;
constexpr std::int32_t kBlockSize = 512;
constexpr double kTailSeconds = 0.25;  // the effect rings out within it
constexpr int kFormat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr double kDelayFrequencies[] = {50.0, 200.0, 1000.0, 5000.0};

std::vector<float> throughModule(const PluginModule& module, const std::vector<float>& dry)
{
    PluginInstance plugin(module, static_cast<float>(kRate), kBlockSize);
    Renderer renderer(plugin, 1, kBlockSize);
    std::vector<float> wet(dry.size());
    plugin.start();
    renderer.process(dry.data(), wet.data(), static_cast<std::int64_t>(dry.size()));
    plugin.stop();
    return wet;
}

void writeWave(const std::filesystem::path& path, const std::vector<float>& samples)
{
    AudioFileWriter writer(path.string(), kFormat, 1, kRate);
    writer.write(samples.data(), static_cast<std::int64_t>(samples.size()));
    writer.commit();
}

}  // namespace

int demoCommand(const std::vector<std::string>& words)
{
    const Arguments arguments(words, {.flags = {"verbose"},
                                      .valued = {"plugin"},
                                      .repeatable = {},
                                      .minPositional = 0,
                                      .maxPositional = 1});
    HostCallback::instance().setVerbose(arguments.has("verbose"));
    const std::filesystem::path folder =
        arguments.positional().empty() ? "ombrel-demo" : arguments.positional()[0];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw ToolError("cannot make the folder " + folder.string() +
                        (error ? ": " + error.message() : ": a file is in the way"));

    const PluginModule module(moduleLocation(arguments.value("plugin")));
    std::string name;
    std::vector<FrequencyResponse::Point> delays;
    {
        PluginInstance plugin(module, static_cast<float>(kRate), 4096);
        name = plugin.text(effGetEffectName);
        const FrequencyResponse response(ImpulseResponse::measure(plugin, 4096).samples, kRate);
        for (double f : kDelayFrequencies)
            delays.push_back(response.at(f));
    }

    std::printf("%s at %d Hz: dry and wet files in %s/\n\n", name.c_str(), kRate,
                folder.string().c_str());
    std::printf("%-7s %24s %24s %24s\n", "", "peak dBFS", "RMS dBFS", "crest factor dB");
    std::printf("%-7s", "");
    for (int i = 0; i < 3; ++i)
        std::printf(" %7s %7s %8s", "dry", "wet", "change");
    std::printf("\n");
    const auto tail = static_cast<std::size_t>(kTailSeconds * kRate);
    std::vector<std::string> overs;
    for (const DemoMaterial& material : DemoMaterial::all(kRate)) {
        std::vector<float> dry = material.samples;
        dry.resize(dry.size() + tail, 0.0f);
        const std::vector<float> wet = throughModule(module, dry);
        writeWave(folder / (material.name + "-dry.wav"), dry);
        writeWave(folder / (material.name + "-wet.wav"), wet);
        const LevelStats before = LevelStats::of(dry), after = LevelStats::of(wet);
        std::printf("%-7s", material.name.c_str());
        for (auto [a, b] :
             {std::pair{before.peakDbfs, after.peakDbfs}, std::pair{before.rmsDbfs, after.rmsDbfs},
              std::pair{before.crestDb, after.crestDb}})
            std::printf(" %7.2f %7.2f %+8.2f", a, b, std::round((b - a) * 100.0) / 100.0 + 0.0);
        std::printf("   %s\n", material.description.c_str());
        if (after.peakDbfs > 0.0)
            overs.push_back(material.name);
    }
    for (const std::string& over : overs)
        std::printf("note: %s-wet.wav peaks above full scale; an integer format would clip it\n",
                    over.c_str());
    std::printf("\ndelay through the effect (group delay):\n");
    for (const auto& point : delays)
        std::printf("  %6g Hz  %8.2f ms  %8.1f samples\n", point.frequency,
                    1000.0 * point.groupDelaySamples / kRate, point.groupDelaySamples);
    return 0;
}

}  // namespace ombrel::tool
