// The block routine on every path, side by side in one run: frames per second
// and the ratio to the plain per-sample path at the same block length, and
// silent blocks after a sound against sounding ones.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "dsp/RestingBlock.h"
#include "dsp/StereoBlock.h"

using ombrel::dsp::AllpassCascade;
using ombrel::dsp::BlockPath;
using ombrel::dsp::processBlock;

namespace {

constexpr int kBlockLengths[] = {16, 64, 256, 1024, 4096};
constexpr int kStreamFrames = 16384;  // both channels, in and out, stay in L2

// The path processBlock runs by itself, next to the forced ones.
constexpr const char* kDispatched = "Dispatched";

struct Stereo {
    std::vector<float> in1, in2, out1, out2;
    AllpassCascade cascade1, cascade2;
    std::atomic<float> gain{0.8f};

    explicit Stereo(bool sound) : in1(kStreamFrames), in2(kStreamFrames), out1(kStreamFrames), out2(kStreamFrames)
    {
        std::mt19937 random(6);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int i = 0; i < kStreamFrames; ++i)
            in1[i] = noise(random), in2[i] = noise(random);
        for (int i = 0; i < 4096; ++i)
            cascade1.processSample(in1[i]), cascade2.processSample(in2[i]);
        if (sound)
            return;
        // Silence after the sound, until both cascades rest.
        std::fill(in1.begin(), in1.end(), 0.0f);
        std::fill(in2.begin(), in2.end(), 0.0f);
        while (!ombrel::dsp::restingOutput(cascade1) || !ombrel::dsp::restingOutput(cascade2))
            cascade1.processSample(0.0), cascade2.processSample(0.0);
    }
};

template <typename Process>
void runBlocks(benchmark::State& state, Stereo& s, int frames, Process process)
{
    int position = 0;
    for (auto _ : state) {
        const float* inputs[] = {s.in1.data() + position, s.in2.data() + position};
        float* outputs[] = {s.out1.data() + position, s.out2.data() + position};
        process(inputs, outputs, frames);
        benchmark::ClobberMemory();
        position = (position + frames) % kStreamFrames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

void blockOnPath(benchmark::State& state, const std::string& path, bool sound)
{
    Stereo s(sound);
    const int frames = static_cast<int>(state.range(0));
    if (path == kDispatched) {
        runBlocks(state, s, frames, [&](const float* const* in, float* const* out, int n) {
            processBlock(s.cascade1, s.cascade2, s.gain, in, out, n);
        });
        state.SetLabel(ombrel::dsp::nameOf(ombrel::dsp::fastestPath()));
        return;
    }
    const BlockPath forced = path == "Plain" ? BlockPath::Plain : path == "Sse2" ? BlockPath::Sse2 : BlockPath::Avx2;
    if (!ombrel::dsp::isSupported(forced)) {
        state.SkipWithError("not supported on this CPU");
        return;
    }
    runBlocks(state, s, frames, [&](const float* const* in, float* const* out, int n) {
        processBlock(forced, s.cascade1, s.cascade2, s.gain, in, out, n);
    });
}

// The definition itself, with no shortcut for silence: what a silent block
// costs when every sample goes through the filters.
void silenceThroughTheFilters(benchmark::State& state)
{
    Stereo s(false);
    runBlocks(state, s, static_cast<int>(state.range(0)), [&](const float* const* in, float* const* out, int n) {
        for (int i = 0; i < n; ++i) {
            const float y1 = s.cascade1.processSample(in[0][i]);
            const float y2 = s.cascade2.processSample(in[1][i]);
            out[0][i] = y1 * s.gain.load(std::memory_order_relaxed);
            out[1][i] = y2 * s.gain.load(std::memory_order_relaxed);
        }
    });
}

// Prints the usual table, then the ratios of frames per second.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                framesPerSecond_[run.benchmark_name()] = run.counters.at("frames/s");
    }

    void printRatios() const
    {
        std::printf("\nFrames per second against Sound/Plain at the same block length, then the\n"
                    "cost of a silent block after a sound against a sounding one: dispatched, and\n"
                    "with every sample through the filters (the plain definition)\n");
        std::printf("%8s %12s %8s %8s %11s %16s %16s\n", "frames", "Plain fr/s", "Sse2", "Avx2",
                    kDispatched, "silence/sound", "filtered");
        for (int n : kBlockLengths) {
            std::printf("%8d %12s %8s %8s %11s %16s %16s\n", n, cell(at("Sound/Plain", n), 1.0, "%.3g").c_str(),
                        cell(at("Sound/Sse2", n), at("Sound/Plain", n)).c_str(),
                        cell(at("Sound/Avx2", n), at("Sound/Plain", n)).c_str(),
                        cell(at("Sound/Dispatched", n), at("Sound/Plain", n)).c_str(),
                        cell(at("Sound/Dispatched", n), at("SilenceAfterSound/Dispatched", n), "%.3f").c_str(),
                        cell(at("Sound/Plain", n), at("SilenceAfterSound/Definition", n)).c_str());
        }
    }

private:
    double at(const std::string& name, int frames) const
    {
        const auto found = framesPerSecond_.find(name + "/" + std::to_string(frames));
        return found == framesPerSecond_.end() ? 0.0 : found->second;
    }

    static std::string cell(double numerator, double denominator, const char* format = "%.2f")
    {
        if (numerator <= 0.0 || denominator <= 0.0)
            return "-";
        char text[32];
        std::snprintf(text, sizeof text, format, numerator / denominator);
        return text;
    }

    std::map<std::string, double> framesPerSecond_;
};

void registerAll()
{
    for (const char* path : {"Plain", "Sse2", "Avx2", kDispatched})
        for (int n : kBlockLengths)
            benchmark::RegisterBenchmark((std::string("Sound/") + path).c_str(), blockOnPath, path, true)->Arg(n);
    for (int n : kBlockLengths) {
        benchmark::RegisterBenchmark("SilenceAfterSound/Dispatched", blockOnPath, kDispatched, false)->Arg(n);
        benchmark::RegisterBenchmark("SilenceAfterSound/Definition", silenceThroughTheFilters)->Arg(n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
