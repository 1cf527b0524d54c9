/*
 * Renders a set of built-in materials through the effect, writes each as a dry and a wet WAV file,
 * and prints a report on them. The output folder is claimed first, then the module is loaded and
 * its delays are measured, then each material is rendered and written, and only after that is
 * anything printed. The wet renders stay in memory, keyed by material name, because the channel
 * check at the end compares them with one another.
 */
#include "tools/ombrel/DemoCommand.h"

#include <sndfile.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>

#include "interfaces/vst2/Opcodes.h"
#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/AudioFileWriter.h"
#include "tools/ombrel/Counted.h"
#include "tools/ombrel/DemoFolder.h"
#include "tools/ombrel/DemoMaterial.h"
#include "tools/ombrel/FrequencyResponse.h"
#include "tools/ombrel/ImpulseResponse.h"
#include "tools/ombrel/LevelStats.h"
#include "tools/ombrel/ModuleLocation.h"
#include "tools/ombrel/Renderer.h"
#include "tools/ombrel/ToolError.h"
#include "tools/ombrel/Vst2Host.h"

using namespace ombrel::vst2;

namespace ombrel::tool {

namespace {

constexpr int kRate = 48000;
constexpr std::int32_t kBlockSize = 512;
// At 48000 Hz this is 12000 frames of silence after each material.
constexpr double kTailSeconds = 0.25;  // the effect rings out within it
constexpr int kFormat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr double kDelayFrequencies[] = {50.0, 200.0, 1000.0, 5000.0};
constexpr std::uintmax_t kWaveHeaderRoom = 4096;  // more than a float WAV file's header

constexpr int kChannels = DemoMaterial::kChannels;

// Samples are interleaved, so a frame is kChannels of them.
std::int64_t framesOf(const std::vector<float>& samples)
{
    return static_cast<std::int64_t>(samples.size() / kChannels);
}

// Makes a new instance for each call, so that one material does not start with what another left
// in the instance. The result is exactly as long as `dry`: whatever should ring out needs silence
// already appended to the input.
std::vector<float> throughModule(const PluginModule& module, const std::vector<float>& dry)
{
    PluginInstance plugin(module, static_cast<float>(kRate), kBlockSize);
    Renderer renderer(plugin, kChannels, kBlockSize);
    std::vector<float> wet(dry.size());
    plugin.start();
    renderer.process(dry.data(), wet.data(), framesOf(dry));
    plugin.stop();
    return wet;
}

// Without the commit the writer's destructor would remove the temporary file and no WAV file would
// appear.
void writeWave(const std::filesystem::path& path, const std::vector<float>& samples)
{
    AudioFileWriter writer(path.string(), kFormat, kChannels, kRate);
    writer.write(samples.data(), framesOf(samples));
    writer.commit();
}

// The samples of one channel that differ, by their bits, between two renders.
std::size_t differingSamples(const std::vector<float>& a, const std::vector<float>& b, int channel)
{
    std::size_t count = 0;
    // Starts at the channel's own sample and steps a whole frame at a time. The size of `a` bounds
    // the loop, so `b` must be at least as long.
    for (std::size_t i = static_cast<std::size_t>(channel); i < a.size(); i += kChannels)
        count += std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]);
    return count;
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
    const auto tail = static_cast<std::size_t>(kTailSeconds * kRate);
    const std::vector<DemoMaterial> materials = DemoMaterial::all(kRate);
    std::vector<std::string> names;
    std::uintmax_t bytes = 0;
    for (const DemoMaterial& material : materials)
        for (const char* kind : {"-dry.wav", "-wet.wav"}) {
            names.push_back(material.name + kind);
            // Counted once for the dry and once for the wet file, each with its tail: 12000 frames
            // of 4-byte floats add 48000 bytes per channel.
            bytes += kWaveHeaderRoom + (material.samples.size() + tail * kChannels) * sizeof(float);
        }
    // Checked, and made, before any work; a failure leaves it as it was.
    DemoFolder folder(arguments.positional().empty() ? "ombrel-demo" : arguments.positional()[0],
                      names, bytes);

    // Declared before the instances that use it, so it outlives them.
    const PluginModule module(moduleLocation(arguments.value("plugin")));
    std::string name;
    std::vector<FrequencyResponse::Point> delays;
    {
        // The measuring instance lives only in this block and is gone before the renders; the
        // points are copied out because the response goes with it.
        PluginInstance plugin(module, static_cast<float>(kRate), 4096);
        name = plugin.text(effGetEffectName);
        const FrequencyResponse response(ImpulseResponse::measure(plugin, 4096).samples, kRate);
        for (double f : kDelayFrequencies)
            delays.push_back(response.at(f));
    }

    // Every file is written before anything is printed.
    std::map<std::string, std::vector<float>> wets;
    std::vector<std::pair<LevelStats, LevelStats>> levels;
    for (const DemoMaterial& material : materials) {
        std::vector<float> dry = material.samples;
        // The tail goes into the dry file as well, so that both files have the same length and
        // their levels cover the same span.
        dry.resize(dry.size() + tail * kChannels, 0.0f);
        // The reference stays valid as later materials are added, since a std::map does not move
        // its elements.
        const std::vector<float>& wet = wets[material.name] = throughModule(module, dry);
        writeWave(folder.path() / (material.name + "-dry.wav"), dry);
        writeWave(folder.path() / (material.name + "-wet.wav"), wet);
        levels.emplace_back(LevelStats::of(dry), LevelStats::of(wet));
    }
    // Reached only when every file has been committed; an exception before this leaves the folder
    // unkept.
    folder.keep();

    std::printf("%s at %d Hz: dry and wet files in %s/\n\n", name.c_str(), kRate,
                folder.path().string().c_str());
    std::printf("%-7s %24s %24s %24s\n", "", "peak dBFS", "RMS dBFS", "crest factor dB");
    std::printf("%-7s", "");
    for (int i = 0; i < 3; ++i)
        std::printf(" %7s %7s %8s", "dry", "wet", "change");
    std::printf("\n");
    std::vector<std::string> overs;
    for (std::size_t m = 0; m < materials.size(); ++m) {
        const DemoMaterial& material = materials[m];
        // `levels` was filled in the order of `materials`, so one index serves both.
        const auto& [before, after] = levels[m];
        std::printf("%-7s", material.name.c_str());
        // Rounding first and then adding 0.0 keeps a tiny fall from printing as -0.00: a change of
        // -0.004 dB rounds to -0.0, and -0.0 + 0.0 is +0.0.
        for (auto [a, b] :
             {std::pair{before.peakDbfs, after.peakDbfs}, std::pair{before.rmsDbfs, after.rmsDbfs},
              std::pair{before.crestDb, after.crestDb}})
            std::printf(" %7.2f %7.2f %+8.2f", a, b, std::round((b - a) * 100.0) / 100.0 + 0.0);
        std::printf("   %s\n", material.description.c_str());
        // 0 dBFS is full scale. The names are collected here so that the notes come after the
        // table, not between its rows.
        if (after.peakDbfs > 0.0)
            overs.push_back(material.name);
    }
    for (const std::string& over : overs)
        std::printf("note: %s-wet.wav peaks above full scale; an integer format would clip it\n",
                    over.c_str());
    // The same sound on one channel must come out the same whatever is on
    // the other.
    for (const DemoMaterial& material : materials) {
        // Only a material put together from two others names its sources; both must be among the
        // materials rendered above, for their wet samples to be found.
        if (material.leftFrom.empty())
            continue;
        const std::vector<float>& wet = wets[material.name];
        // The left channel is compared with the left of one source and the right with the right of
        // the other, so a single differing bit in either is enough to report mixing.
        const std::size_t differing = differingSamples(wet, wets[material.leftFrom], 0) +
                                      differingSamples(wet, wets[material.rightFrom], 1);
        const char* name = material.name.c_str();
        const char *left = material.leftFrom.c_str(), *right = material.rightFrom.c_str();
        if (differing == 0)
            std::printf("channels: %s-wet.wav is %s-wet.wav on the left and %s-wet.wav on the "
                        "right, bit for bit: each channel goes through on its own\n",
                        name, left, right);
        else
            std::printf("channels: %s of %s-wet.wav differ from %s-wet.wav on the left "
                        "and %s-wet.wav on the right: the module mixes its channels\n",
                        counted(static_cast<long long>(differing), "sample").c_str(), name, left,
                        right);
    }
    std::printf("\ndelay through the effect (group delay):\n");
    // Samples become milliseconds through the rate: 480 samples at 48000 Hz are 10 ms.
    for (const auto& point : delays)
        std::printf("  %6g Hz  %8.2f ms  %8.1f samples\n", point.frequency,
                    1000.0 * point.groupDelaySamples / kRate, point.groupDelaySamples);
    // Peaks above full scale and mixed channels are findings, not failures, and do not change the
    // result; errors leave as exceptions.
    return 0;
}

}  // namespace ombrel::tool
