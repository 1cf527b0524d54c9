/*
 * Renders an audio file through a plugin into a new file. All options are parsed and the paths,
 * input and output format settled before the plugin is loaded, so a bad argument fails early.
 * Audio then flows in chunks from reader to renderer to writer, first the input and then silence
 * for the tail, between the plugin's start and stop. The output is committed after that, and the
 * summary and warnings come last.
 */
#include "tools/ombrel/RenderCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/AtomicFile.h"
#include "tools/ombrel/AudioFileReader.h"
#include "tools/ombrel/AudioFileWriter.h"
#include "tools/ombrel/Counted.h"
#include "tools/ombrel/ModuleLocation.h"
#include "tools/ombrel/OutputFormat.h"
#include "tools/ombrel/ParameterSetting.h"
#include "tools/ombrel/ProgressBar.h"
#include "tools/ombrel/Renderer.h"
#include "tools/ombrel/ToolError.h"
#include "tools/ombrel/Vst2Host.h"

namespace ombrel::tool {

namespace {

constexpr long kMaxBlock = 1 << 20;
constexpr std::int64_t kChunkFrames = 1 << 16;
constexpr double kMaxTailSeconds = 3600.0;

// The count of clipped samples, their peak and what avoids clipping them.
std::string clippingWarning(const std::string& path, int format, const AudioFileWriter& writer)
{
    // Rounded up, so that a gain that much lower is enough; -inf if only NaN clipped.
    const double peakDb = std::ceil(2000.0 * std::log10(writer.clippedPeak())) / 100.0;
    char peak[64] = "", gain[64] = "";
    if (peakDb > 0.0)
        std::snprintf(peak, sizeof peak, " (peak %+.2f dBFS)", peakDb);
    // An infinite peak is still reported, but no finite gain would cure it, so the advice about
    // gain is left out.
    if (peakDb > 0.0 && std::isfinite(peakDb))
        std::snprintf(gain, sizeof gain, ", or a gain %.2f dB lower,", peakDb);
    const bool lossy = beyondFullScale(format) == BeyondFullScale::ClippedWhenDecoded;
    return "ombrel render: warning: " + counted(writer.clippedSamples(), "sample") +
           " beyond full scale" + peak +
           (lossy ? " will clip when " + path +
                        " is decoded; a float file (.wav with --format float)"
                  : " clipped in " + path + "; --format float") +
           gain + " avoids it";
}

}  // namespace

int renderCommand(const std::vector<std::string>& words)
{
    const Arguments arguments(words, {.flags = {"quiet", "verbose"},
                                      .valued = {"plugin", "block", "tail", "format"},
                                      .repeatable = {"param"},
                                      .minPositional = 2,
                                      .maxPositional = 2});
    const std::string& inPath = arguments.positional()[0];
    const std::string& outPath = arguments.positional()[1];
    const bool quiet = arguments.has("quiet");
    // Set before the module is loaded, so that it already holds while the plugin is being opened.
    HostCallback::instance().setVerbose(arguments.has("verbose"));

    const auto blockSize = static_cast<std::int32_t>(arguments.integer("block", 512, 1, kMaxBlock));
    const double tailSeconds = arguments.number("tail", 0.0, 0.0, kMaxTailSeconds);
    std::optional<SampleFormat> requested;
    if (const auto format = arguments.value("format"))
        requested = parseSampleFormat(*format);
    std::vector<ParameterSetting> settings;
    for (const std::string& text : arguments.values("param"))
        settings.push_back(ParameterSetting::parse(text));

    if (inPath == outPath || sameFile(inPath, outPath))
        throw ToolError("OUT must not be the input file (" + inPath + ")");
    AtomicFile::checkTarget(outPath);
    AudioFileReader reader(inPath);
    const int channels = reader.channels();
    const int rate = reader.sampleRate();
    // Half a second at 44100 Hz is 22050 frames.
    const auto tailFrames = static_cast<std::int64_t>(std::llround(tailSeconds * rate));
    // libsndfile gives the largest count for a length it does not know.
    std::optional<std::int64_t> length;
    // Subtracting on the right keeps the test itself from overflowing when the count is the
    // largest one. In that case length stays empty, which tells outputFormat that the size is not
    // known.
    if (reader.frames() < SF_COUNT_MAX - tailFrames)
        length = reader.frames() + tailFrames;
    const int format = outputFormat(outPath, requested, reader.format(), channels, rate, length);
    // Empty when the user chose the format, since there is then no unasked change to report.
    const std::string change = requested ? "" : sampleFormatChange(outPath, reader.format(), format);

    // Declared before the plugin so that it is destroyed after it: the plugin's record must be
    // closed while the module is still loaded. The renderer in turn holds a reference to the
    // plugin.
    const PluginModule module(moduleLocation(arguments.value("plugin")));
    PluginInstance plugin(module, static_cast<float>(rate), blockSize);
    applyParameters(plugin, settings);
    Renderer renderer(plugin, channels, blockSize);
    AudioFileWriter writer(outPath, format, channels, rate);

    ProgressBar progress(reader.frames() + tailFrames, !quiet);
    // The file is read and written in chunks of whole blocks, so that the
    // module sees the same blocks however large the chunks are.
    const std::int64_t chunkFrames =
        std::max<std::int64_t>(1, kChunkFrames / blockSize) * blockSize;
    std::vector<float> in(static_cast<std::size_t>(chunkFrames * channels)), out(in.size());
    std::int64_t done = 0;
    const auto renderChunk = [&](std::int64_t frames) {
        renderer.process(in.data(), out.data(), frames);
        writer.write(out.data(), frames);
        done += frames;
        progress.update(done);
    };
    plugin.start();
    while (const std::int64_t frames = reader.read(in.data(), chunkFrames))
        renderChunk(frames);
    // Taken before the tail adds to done; the summary and the check for a short file both need the
    // input's share alone.
    const std::int64_t inputFrames = done;
    // The buffer still holds the last input read. One clearing serves the whole tail, as the
    // renderer takes its input as const.
    std::fill(in.begin(), in.end(), 0.0f);
    // A tail of 100000 frames with chunks of 65536 runs as 65536 and then 34464.
    for (std::int64_t left = tailFrames; left > 0; left -= chunkFrames)
        renderChunk(std::min(left, chunkFrames));
    plugin.stop();
    // Stands ahead of the commit, so a render without frames ends in an error and is not
    // committed.
    if (done == 0)
        throw ToolError("nothing to render: " + inPath + " holds no frames and --tail adds none");
    writer.commit();
    progress.finish();

    if (!quiet && !change.empty())
        std::fprintf(stderr, "ombrel render: %s\n", change.c_str());
    if (!quiet) {
        std::printf(
            "%s: %lld frames (%lld of input, %lld of tail), %s at %d Hz, block %d\n",
            outPath.c_str(), static_cast<long long>(done), static_cast<long long>(inputFrames),
            static_cast<long long>(tailFrames), counted(channels, "channel").c_str(), rate,
            blockSize);
    }
    // Told even when quiet, as the clipping is: the render lacks the rest.
    if (inputFrames < reader.promisedFrames())
        std::fprintf(stderr, "ombrel render: warning: read %lld of the %lld frames %s promises\n",
                     static_cast<long long>(inputFrames),
                     static_cast<long long>(reader.promisedFrames()), inPath.c_str());
    // Told even when quiet, as SoX does: the file lost these samples.
    if (writer.clippedSamples() > 0)
        std::fprintf(stderr, "%s\n", clippingWarning(outPath, format, writer).c_str());
    return 0;
}

}  // namespace ombrel::tool
