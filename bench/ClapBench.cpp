// The CLAP edition against the VST 2 edition, both loaded as their hosts load
// them, side by side in one run: blocks of 64 and 1024 frames of noise, the
// gain set once per block (VST 2: setParameter before the block; CLAP: one
// value event, at frame 0 or in the middle of the block), and CLAP without
// events. Prints Google Benchmark's table, then the ratios of the fastest
// repetitions to VST 2.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "clap/EventList.h"
#include "clap/HostRecord.h"
#include "clap/PluginInstance.h"
#include "clap/PluginModule.h"
#include "vst2/PluginInstance.h"
#include "vst2/PluginModule.h"
#include "vst2/EffectRecord.h"
#include "vst2/Opcodes.h"

using namespace ombrel;

namespace {

constexpr int kBlockLengths[] = {64, 1024};
constexpr int kStreamFrames = 16384;  // both channels, in and out, stay in L2
// Alternating two values makes the gain differ from the block before on every block, so no edition
// is timed on a setting that stands still.
constexpr float kGains[] = {0.8f, 0.7f};

// The fixed seed gives every benchmark and repetition the same noise, so differences in time do
// not come from the input.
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

// Calls process(inputs, outputs, frames, gain) once per timed iteration, with the gain going 0.8,
// 0.7, 0.8 and so on. The block length must not exceed kStreamFrames, since the first block is run
// without a check.
template <typename Process>
void runBlocks(benchmark::State& state, Process process)
{
    Stream s;
    const int frames = static_cast<int>(state.range(0));
    int position = 0, block = 0;
    for (auto _ : state) {
        const float* inputs[] = {s.in1.data() + position, s.in2.data() + position};
        float* outputs[] = {s.out1.data() + position, s.out2.data() + position};
        process(inputs, outputs, frames, kGains[block++ & 1]);
        // Makes the compiler treat the output buffers as read, so the writes of a block cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
        position += frames;
        // Goes back to the start before a block could run past the buffers: at 1024 frames the
        // sixteenth block starts at 15360, and the next would end at 17408, beyond 16384.
        if (position + frames > kStreamFrames)
            position = 0;
    }
    // As a rate, the total of frames is divided by the measured time. SummaryReporter looks the
    // counter up by this exact name and takes a run without it as not measured.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

void vst2Blocks(benchmark::State& state)
{
    // Declared before the instance so that it is destroyed after it: the effect's code lives in
    // the loaded module.
    const hosts::vst2::PluginModule module(OMBREL_MODULE_PATH);
    hosts::vst2::PluginInstance instance(module);
    vst2::AEffect* e = instance.effect();
    runBlocks(state, [&](const float** in, float** out, int frames, float gain) {
        // Inside the timed call, so the cost of setting the gain counts towards the block, as the
        // event does for CLAP.
        e->setParameter(e, 0, gain);
        e->processReplacing(e, const_cast<float**>(in), out, frames);
    });
}

enum class Event { None, AtStart, Inside };

// Loads, activates and starts the plug-in outside the timed loop; a failure on the way skips the
// benchmark with an error, and its summary cell becomes a dash.
void clapBlocks(benchmark::State& state, Event where)
{
    hosts::clap::PluginModule module(OMBREL_CLAP_MODULE_PATH);
    if (!module.ready()) {
        state.SkipWithError(module.error().c_str());
        return;
    }
    hosts::clap::HostRecord host;
    hosts::clap::PluginInstance plugin(module, host);
    // The order matters: activation needs a ready instance and processing needs an active one, and
    // the || stops at the first step that fails.
    if (!plugin.ready() || !plugin.activate(48000.0, 1, 4096) || !plugin.startProcessing()) {
        state.SkipWithError("no active CLAP instance");
        return;
    }
    // Both lists are filled before timing, so the loop only picks one. An inside event falls at
    // frame 32 of 64 or 512 of 1024; for Event::None both lists stay empty.
    hosts::clap::EventList events[2];
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    for (int i = 0; i < 2; ++i)
        if (where != Event::None)
            events[i].addValue(where == Event::AtStart ? 0 : frames / 2, kGains[i]);
    // Counts in step with the counter in runBlocks, so list i goes with the blocks whose gain is
    // kGains[i]; the gain argument itself is ignored here.
    int block = 0;
    runBlocks(state, [&](const float** in, float** out, int n, float) {
        plugin.process(in, out, static_cast<std::uint32_t>(n), events[block++ & 1]);
    });
}

// Google Benchmark's table (the aggregates only, where there are
// repetitions), keeping each benchmark's fastest repetition for the summary.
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
            // Single repetitions go into the map but not into the table when there are several, as
            // their aggregates stand for them; failed runs are let through so that their error is
            // seen.
            if (!measured || run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void printSummary() const
    {
        std::printf("\nThe fastest of the repetitions, side by side in this run: ns per stereo frame,\n"
                    "and CLAP's time against VST 2's (the gain set once per block in both).\n\n"
                    "| frames | VST 2 ns | CLAP, event at 0 | CLAP, event inside | CLAP, no event |\n"
                    "|---:|---:|---:|---:|---:|\n");
        for (int n : kBlockLengths) {
            const double vst = nsPerFrame("Vst2", n);
            std::printf("| %d | %.2f | %s | %s | %s |\n", n, vst, cell("Clap/EventAtStart", n, vst).c_str(),
                        cell("Clap/EventInside", n, vst).c_str(), cell("Clap/NoEvent", n, vst).c_str());
        }
    }

private:
    // The key is the registered name plus the argument, such as "Vst2/64". A rate of 500 million
    // frames per second gives 1e9 / 5e8 = 2 ns; 0 means no measurement.
    double nsPerFrame(const std::string& name, int frames) const
    {
        const auto found = framesPerSecond_.find(name + "/" + std::to_string(frames));
        return found == framesPerSecond_.end() || found->second <= 0.0 ? 0.0 : 1e9 / found->second;
    }

    // With 2.2 ns against 2.0 ns for VST 2 the cell reads "2.20 ns, 1.100x"; a dash stands where
    // either figure is missing, which also avoids dividing by zero.
    std::string cell(const std::string& name, int frames, double vst) const
    {
        const double ns = nsPerFrame(name, frames);
        if (ns <= 0.0 || vst <= 0.0)
            return "-";
        char text[48];
        std::snprintf(text, sizeof text, "%.2f ns, %.3fx", ns, ns / vst);
        return text;
    }

    std::map<std::string, double> framesPerSecond_;
};

}  // namespace

int main(int argc, char** argv)
{
    // The program name stays first, as the parser expects, then the defaults, then the user's
    // arguments: a later flag replaces an earlier one, so the command line wins.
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
    // These names are the keys printSummary looks up, so a change to one must be made in both
    // places.
    for (int n : kBlockLengths) {
        benchmark::RegisterBenchmark("Vst2", vst2Blocks)->Arg(n);
        benchmark::RegisterBenchmark("Clap/EventAtStart", clapBlocks, Event::AtStart)->Arg(n);
        benchmark::RegisterBenchmark("Clap/EventInside", clapBlocks, Event::Inside)->Arg(n);
        benchmark::RegisterBenchmark("Clap/NoEvent", clapBlocks, Event::None)->Arg(n);
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
