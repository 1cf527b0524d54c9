// The VST 3 edition beside the VST 2 edition in one run, each module loaded
// as its hosts load it: a block of noise at 64 and at 1024 frames, through
// VST 2 at a constant gain, and through VST 3 at a constant gain (no
// points) and along one ramp per block (a point at the block's last frame,
// each block to another value). Prints Google Benchmark's table, then the
// summary from the fastest repetition of each: ns per stereo frame and the
// two ratios the edition is held to.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "vst2/PluginInstance.h"
#include "vst2/PluginModule.h"
#include "vst2/EffectRecord.h"
#include "vst3/EffectInstance.h"
#include "vst3/ModuleLibrary.h"
#include "vst3/PluginIdentity.h"

namespace {

constexpr int kLengths[] = {64, 1024};
constexpr int kStreamFrames = 16384;  // both channels, in and out, stay in L2

struct Stream {
    std::vector<float> in1, in2, out1, out2;

    Stream() : in1(kStreamFrames), in2(kStreamFrames), out1(kStreamFrames), out2(kStreamFrames)
    {
        std::mt19937 random(6);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int i = 0; i < kStreamFrames; ++i)
            in1[i] = noise(random), in2[i] = noise(random);
    }
};

template <typename Process>
void runBlocks(benchmark::State& state, Process process)
{
    Stream s;
    const int frames = static_cast<int>(state.range(0));
    int position = 0;
    for (auto _ : state) {
        float* inputs[] = {s.in1.data() + position, s.in2.data() + position};
        float* outputs[] = {s.out1.data() + position, s.out2.data() + position};
        process(inputs, outputs, frames);
        benchmark::ClobberMemory();
        position += frames;
        if (position + frames > kStreamFrames)
            position = 0;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

void vst2Constant(benchmark::State& state)
{
    const ombrel::hosts::vst2::PluginModule module(OMBREL_MODULE_PATH);
    ombrel::hosts::vst2::PluginInstance instance(module);
    ombrel::vst2::AEffect* e = instance.effect();
    e->setParameter(e, 0, 0.8f);
    runBlocks(state, [&](float** in, float** out, int frames) { e->processReplacing(e, in, out, frames); });
}

void vst3(benchmark::State& state, bool ramp)
{
    ombrel::hosts::vst3::ModuleLibrary module(OMBREL_VST3_MODULE_PATH);
    if (!module.factory()) {
        state.SkipWithError(module.error().c_str());
        return;
    }
    ombrel::hosts::vst3::EffectInstance plugin(module.factory(), ombrel::vst3::kAllpassClassId);
    using Point = ombrel::hosts::vst3::EffectInstance::Point;
    const Point start[] = {{0, 0.8}};
    plugin.process(nullptr, nullptr, 0, start);
    bool up = false;
    runBlocks(state, [&](float** in, float** out, int frames) {
        const Point corner[] = {{frames - 1, up ? 0.8 : 0.6}};
        up = !up;
        plugin.process(in, out, frames, ramp ? std::span<const Point>(corner) : std::span<const Point>());
    });
}

void vst3Constant(benchmark::State& state) { vst3(state, false); }
void vst3Ramp(benchmark::State& state) { vst3(state, true); }

// Keeps the frames per second of each benchmark's fastest repetition.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool measured = !run.error_occurred && run.counters.count("frames/s");
            if (measured && run.run_type == Run::RT_Iteration) {
                double& fastest = framesPerSecond_[run.run_name.str()];
                fastest = std::max(fastest, static_cast<double>(run.counters.at("frames/s")));
            }
            if (!measured || run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void printSummary() const
    {
        std::printf("\nThe fastest of the repetitions, side by side in this run (ns per stereo frame).\n"
                    "Targets: VST 3 constant within 1.1x of VST 2 at 64 frames; ramp within 1.3x of constant.\n\n"
                    "%7s %10s %14s %10s %10s %14s\n", "frames", "VST 2", "VST 3 constant", "/ VST 2", "VST 3 ramp",
                    "/ constant");
        for (int frames : kLengths) {
            const double two = nanoseconds("vst2Constant", frames), constant = nanoseconds("vst3Constant", frames),
                         ramp = nanoseconds("vst3Ramp", frames);
            std::printf("%7d %10.2f %14.2f %9.3fx %10.2f %13.3fx\n", frames, two, constant, constant / two, ramp,
                        ramp / constant);
        }
    }

private:
    double nanoseconds(const std::string& name, int frames) const
    {
        const auto found = framesPerSecond_.find(name + "/" + std::to_string(frames));
        return found == framesPerSecond_.end() || found->second == 0 ? 0.0 : 1e9 / found->second;
    }

    std::map<std::string, double> framesPerSecond_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Repetitions in random order, so that every benchmark sees the same load
    // from the rest of the machine; arguments given later override these.
    std::vector<char*> args = {argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_min_time=0.05"};
    for (std::string& d : defaults)
        args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RegisterBenchmark("vst2Constant", vst2Constant)->Arg(64)->Arg(1024);
    benchmark::RegisterBenchmark("vst3Constant", vst3Constant)->Arg(64)->Arg(1024);
    benchmark::RegisterBenchmark("vst3Ramp", vst3Ramp)->Arg(64)->Arg(1024);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
