// The VST 2, VST 3, CLAP and LV2 editions side by side in one run, each
// module loaded and driven through its host side as its hosts drive it:
// blocks of noise from one frame (hosts that call frame by frame) to 1024,
// the gain moving between two values from one block to the next.
//
// - VST 2: setParameter before each block.
// - VST 3: a constant gain (no points), and one ramp per block (a point at
//   the block's last frame).
// - CLAP: no event, one value event at frame 0, one value event mid-block.
// - LV2: the gain port set before each run.
//
// Prints Google Benchmark's table, then the summary from the fastest
// repetition of each: ns per stereo frame and the ratios the editions are
// held to.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "BlockLoop.h"
#include "FastestRepetitions.h"
#include "formats/vst3/PluginIdentity.h"
#include "hosts/clap/EventList.h"
#include "hosts/clap/HostRecord.h"
#include "hosts/clap/PluginInstance.h"
#include "hosts/clap/PluginModule.h"
#include "hosts/editions/Edition.h"
#include "hosts/vst2/PluginInstance.h"
#include "hosts/vst2/PluginModule.h"
#include "hosts/vst3/PluginInstance.h"
#include "hosts/vst3/PluginModule.h"

using namespace ombrel;

namespace {

// The targets in printSummary read lengths 64 and 1024 out of this list; without them here those
// lines would print "not measured".
constexpr int kBlockLengths[] = {1, 4, 16, 32, 48, 64, 256, 1024};
// The block size each instance is prepared for. It has to stay at or above the longest entry of
// kBlockLengths, now 1024.
constexpr std::int32_t kMaxBlock = 4096;
constexpr float kGains[] = {0.8f, 0.7f};  // the gain of even and of odd blocks

void vst2SetBeforeBlock(benchmark::State& state)
{
    // An optional, because the constructor reports failure by throwing: the try can then cover the
    // loading alone while the module lives on for the whole run. The plugin, declared after it, is
    // destroyed before it.
    std::optional<hosts::vst2::PluginModule> module;
    try {
        module.emplace(OMBREL_MODULE_PATH);
    } catch (const std::runtime_error& e) {
        // A benchmark skipped here has no time, so nsPerFrame gives 0 for it and the summary shows
        // "-".
        state.SkipWithError(e.what());
        return;
    }
    hosts::vst2::PluginInstance plugin(*module, 48000.0f, kMaxBlock);
    plugin.start();
    NoiseStream stream;
    int block = 0;
    runBlocks(state, stream, [&](float** in, float** out, int frames) {
        // Blocks 0, 1, 2 get 0.8, 0.7, 0.8, so each call after the first brings a value that
        // differs from the one before.
        plugin.setParameter(0, kGains[block++ & 1]);
        plugin.process(in, out, frames);
    });
}

// Both VST 3 variants share this loop; `ramp` decides only whether the block's point is handed
// over.
void vst3Blocks(benchmark::State& state, bool ramp)
{
    hosts::vst3::PluginModule module(OMBREL_VST3_MODULE_PATH);
    if (!module.factory()) {
        state.SkipWithError(module.error().c_str());
        return;
    }
    hosts::vst3::PluginInstance plugin(module.factory(), vst3::kAllpassClassId, kMaxBlock);
    if (!plugin.ready()) {
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    using Point = hosts::vst3::PluginInstance::Point;
    const Point start[] = {{0, kGains[0]}};
    // A call of no frames and no buffers delivers the first gain ahead of the timed loop. The
    // constant variant sends no point after this one.
    plugin.process(nullptr, nullptr, 0, start);
    NoiseStream stream;
    int block = 0;
    runBlocks(state, stream, [&](float** in, float** out, int frames) {
        // The offset counts from 0, so a block of 64 frames has its point at 63 and a block of one
        // frame at 0. The array is built in the constant variant too, which keeps the loop's own
        // work alike, and it outlives the span that refers to it.
        const Point corner[] = {{frames - 1, kGains[block++ & 1]}};
        plugin.process(in, out, frames, ramp ? std::span<const Point>(corner) : std::span<const Point>());
    });
}

enum class ClapEvent { None, AtStart, MidBlock };

void clapBlocks(benchmark::State& state, ClapEvent where)
{
    hosts::clap::PluginModule module(OMBREL_CLAP_MODULE_PATH);
    if (!module.ready()) {
        state.SkipWithError(module.error().c_str());
        return;
    }
    hosts::clap::HostRecord host;
    hosts::clap::PluginInstance plugin(module, host);
    // Evaluated left to right, stopping at the first failure: activation is tried only on a ready
    // instance, and processing started only on an active one. The limits 1 and kMaxBlock enclose
    // all of kBlockLengths.
    if (!plugin.ready() || !plugin.activate(48000.0, 1, kMaxBlock) || !plugin.startProcessing()) {
        state.SkipWithError("no active CLAP instance");
        return;
    }
    // One list for each gain, filled before timing starts, so the timed loop only picks between
    // them. For ClapEvent::None both stay empty.
    hosts::clap::EventList events[2];
    // Half the block, rounded down: 32 for 64 frames, but 0 for one frame, where the mid-block
    // case coincides with the event at the start.
    const auto time = where == ClapEvent::AtStart ? 0 : static_cast<std::uint32_t>(state.range(0) / 2);
    for (int i = 0; i < 2; ++i)
        if (where != ClapEvent::None)
            events[i].addValue(time, kGains[i]);
    NoiseStream stream;
    int block = 0;
    runBlocks(state, stream, [&](float** in, float** out, int frames) {
        plugin.process(in, out, static_cast<std::uint32_t>(frames), events[block++ & 1]);
    });
}

#if defined(OMBREL_LV2_MODULE_PATH)
void lv2Runs(benchmark::State& state)
{
    const auto edition = hosts::editions::lv2Edition(OMBREL_LV2_MODULE_PATH, OMBREL_LV2_BUNDLE "/");
    // An instance is asked for only if the edition reports no error, so a null plugin stands for
    // either failure; the message below tells them apart.
    const auto plugin = edition->error().empty() ? edition->instance() : nullptr;
    if (!plugin || !plugin->activate(48000.0, kMaxBlock)) {
        state.SkipWithError(edition->error().empty() ? "no active LV2 instance" : edition->error().c_str());
        return;
    }
    NoiseStream stream;
    int block = 0;
    runBlocks(state, stream, [&](float** in, float** out, int frames) {
        plugin->process(in, out, static_cast<std::uint32_t>(frames), kGains[block++ & 1]);
    });
}
#endif

// Google Benchmark's table, then the summary from the fastest repetitions.
class SummaryReporter : public FastestRepetitions {
public:
    // Call it after the benchmarks have run. Times are looked up by name, so these strings must
    // match those registered in main; a mismatch shows up as "-", not as an error.
    void printSummary() const
    {
        std::printf("\nThe fastest of the repetitions, side by side in this run: ns per stereo frame, and its\n"
                    "ratio to VST 2 (VST 3 ramp: to VST 3 constant); VST 2 also in ns per block.\n\n"
                    "| frames | VST 2 | VST 2 per block | VST 3 constant | VST 3 ramp | CLAP no event | "
                    "CLAP event at 0 | CLAP event mid-block | LV2 |\n"
                    "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (int n : kBlockLengths) {
            const double vst2 = nsPerFrame("Vst2/SetBeforeBlock", n), constant = nsPerFrame("Vst3/Constant", n);
            std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s |\n", n, number(vst2).c_str(),
                        number(vst2 * n).c_str(), cell(constant, vst2).c_str(),
                        cell(nsPerFrame("Vst3/Ramp", n), constant).c_str(),
                        cell(nsPerFrame("Clap/NoEvent", n), vst2).c_str(),
                        cell(nsPerFrame("Clap/EventAtStart", n), vst2).c_str(),
                        cell(nsPerFrame("Clap/EventMidBlock", n), vst2).c_str(),
                        cell(nsPerFrame("Lv2/PortBeforeRun", n), vst2).c_str());
        }
        std::printf("\nTargets:\n");
        target("VST 3 constant / VST 2, 64 frames", "Vst3/Constant", "Vst2/SetBeforeBlock", 64, 1.1);
        for (int n : {64, 1024})
            target(("VST 3 ramp / constant, " + std::to_string(n) + " frames").c_str(), "Vst3/Ramp",
                   "Vst3/Constant", n, 1.3);
        target("CLAP event at 0 / VST 2, 64 frames", "Clap/EventAtStart", "Vst2/SetBeforeBlock", 64, 1.1);
        target("CLAP event mid-block / VST 2, 64 frames", "Clap/EventMidBlock", "Vst2/SetBeforeBlock", 64, 1.1);
    }

private:
    // Prints a verdict and nothing more; a missed target leaves the exit code at 0. The unrounded
    // ratio is compared, so 1.1004 against 1.1 prints as 1.100x and yet counts as missed.
    void target(const char* what, const std::string& name, const std::string& reference, int frames,
                double most) const
    {
        const double ns = nsPerFrame(name, frames), base = nsPerFrame(reference, frames);
        if (ns <= 0.0 || base <= 0.0)
            std::printf("  %-40s  not measured (at most %.1fx)\n", what, most);
        else
            std::printf("  %-40s %6.3fx, at most %.1fx: %s\n", what, ns / base, most, ns / base <= most ? "met" : "missed");
    }

    static std::string number(double ns)
    {
        if (ns <= 0.0)
            return "-";
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", ns);
        return text;
    }

    // 3 ns against a reference of 2.5 gives "3.00 (1.200x)". Without a reference the time stands
    // alone, and without a time the cell is "-".
    static std::string cell(double ns, double reference)
    {
        if (ns <= 0.0 || reference <= 0.0)
            return number(ns);
        char text[48];
        std::snprintf(text, sizeof text, "%.2f (%.3fx)", ns, ns / reference);
        return text;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!initializeRepetitions(argc, argv))
        return 1;
    for (int n : kBlockLengths) {
        // Arg(n) becomes state.range(0) and adds "/n" to the name, so each length is a benchmark
        // of its own, such as Vst2/SetBeforeBlock/64. Arguments after the function are passed on
        // to it behind the state.
        benchmark::RegisterBenchmark("Vst2/SetBeforeBlock", vst2SetBeforeBlock)->Arg(n);
        benchmark::RegisterBenchmark("Vst3/Constant", vst3Blocks, false)->Arg(n);
        benchmark::RegisterBenchmark("Vst3/Ramp", vst3Blocks, true)->Arg(n);
        benchmark::RegisterBenchmark("Clap/NoEvent", clapBlocks, ClapEvent::None)->Arg(n);
        benchmark::RegisterBenchmark("Clap/EventAtStart", clapBlocks, ClapEvent::AtStart)->Arg(n);
        benchmark::RegisterBenchmark("Clap/EventMidBlock", clapBlocks, ClapEvent::MidBlock)->Arg(n);
#if defined(OMBREL_LV2_MODULE_PATH)
        benchmark::RegisterBenchmark("Lv2/PortBeforeRun", lv2Runs)->Arg(n);
#endif
    }
    SummaryReporter reporter;
    // The run fills the reporter through ReportRuns, so the summary can only follow it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
