// The block routine side by side in one run, against a naive scalar loop:
// sounding blocks on every path at the block lengths hosts use, and silent
// blocks of either sign of zero after the cascades have come to rest. Prints
// Google Benchmark's table, then the summary table: ns and cycles per frame,
// speed against the naive loop, silence against sound, and the fixed cost
// per block from a linear fit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "NaiveCascade.h"
#include "dsp/FrameKernels.h"
#include "dsp/StereoBlock.h"

using ombrel::dsp::BlockPath;

namespace {

constexpr int kBlockLengths[] = {1, 4, 16, 32, 64, 128, 256, 1024};
constexpr int kScanLengths[] = {64, 1024};
constexpr int kStreamFrames = 16384;  // both channels, in and out, stay in L2

enum class Material { Noise, PositiveZeros, NegativeZeros };

// The effect's two channels as the block routine sees them.
struct Channels {
    ombrel::dsp::StereoCascades cascades;

    void process(BlockPath path, const std::atomic<float>& gain, const float* const* in, float* const* out,
                 int frames)
    {
        ombrel::dsp::processBlock(path, cascades, gain, in, out, frames);
    }
};

struct Stereo {
    std::vector<float> in1, in2, out1, out2;
    Channels channels;
    NaiveStereo naive;
    std::atomic<float> gain{0.8f};

    explicit Stereo(Material material)
        : in1(kStreamFrames), in2(kStreamFrames), out1(kStreamFrames), out2(kStreamFrames)
    {
        std::mt19937 random(6);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int i = 0; i < kStreamFrames; ++i)
            in1[i] = noise(random), in2[i] = noise(random);
        run(ombrel::dsp::fastestPath(), 4096);
        if (material == Material::Noise)
            return;
        // Silence after the sound, long enough for both cascades to come to rest.
        const float zero = material == Material::PositiveZeros ? 0.0f : -0.0f;
        std::fill(in1.begin(), in1.end(), zero);
        std::fill(in2.begin(), in2.end(), zero);
        run(ombrel::dsp::fastestPath(), 150000);
    }

    void run(BlockPath path, int frames)
    {
        for (int done = 0; done < frames; done += 1024) {
            const int position = done % kStreamFrames;
            const float* inputs[] = {in1.data() + position, in2.data() + position};
            float* outputs[] = {out1.data() + position, out2.data() + position};
            channels.process(path, gain, inputs, outputs, 1024);
        }
    }
};

template <typename Process>
void runBlocks(benchmark::State& state, Stereo& s, int frames, Process process)
{
    int position = 0;
    for (auto _ : state) {
        process(s.in1.data() + position, s.in2.data() + position, s.out1.data() + position,
                s.out2.data() + position, frames);
        benchmark::ClobberMemory();
        position += frames;
        if (position + frames > kStreamFrames)
            position = 0;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

constexpr const char* kNaive = "Naive";
constexpr const char* kDispatched = "Dispatched";  // the path processBlock takes by itself

void blockOnPath(benchmark::State& state, const std::string& path, Material material)
{
    Stereo s(material);
    const int frames = static_cast<int>(state.range(0));
    if (path == kNaive) {
        runBlocks(state, s, frames, [&](const float* in1, const float* in2, float* out1, float* out2, int n) {
            naiveStereoBlock(s.naive, s.gain, in1, in2, out1, out2, n);
        });
        return;
    }
    BlockPath forced = ombrel::dsp::fastestPath();
    if (path != kDispatched) {
        forced = path == "Plain" ? BlockPath::Plain : path == "Sse2" ? BlockPath::Sse2 : BlockPath::Avx2;
        if (!ombrel::dsp::isSupported(forced)) {
            state.SkipWithError("not supported on this CPU");
            return;
        }
    }
    runBlocks(state, s, frames, [&](const float* in1, const float* in2, float* out1, float* out2, int n) {
        const float* inputs[] = {in1, in2};
        float* outputs[] = {out1, out2};
        s.channels.process(forced, s.gain, inputs, outputs, n);
    });
    state.SetLabel(ombrel::dsp::nameOf(forced));
}

// The scan for silence and non-finite samples, alone: what a block pays that
// starts with a zero in either channel. Sounding blocks go without it; their
// frame loops look only for non-finite samples before they run.
void scanOfSound(benchmark::State& state)
{
    Stereo s(Material::Noise);
    using Scan = ombrel::dsp::InputScan (*)(const float*, const float*, std::int64_t);
    Scan scan = ombrel::dsp::plain::scanInput;
#if defined(OMBREL_X86_KERNELS)
    scan = ombrel::dsp::fastestPath() == BlockPath::Avx2 ? ombrel::dsp::avx2::scanInput : ombrel::dsp::sse2::scanInput;
#endif
    runBlocks(state, s, static_cast<int>(state.range(0)), [&](const float* in1, const float* in2, float*, float*, int n) {
        benchmark::DoNotOptimize(scan(in1, in2, n));
    });
}

// The core clock, from a chain of dependent integer additions (one cycle
// each); 0 where there is no such chain to time.
double measuredGigahertz()
{
#if defined(__x86_64__)
    constexpr long kAdditions = 200'000'000;
    std::uint64_t x = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < kAdditions; i += 4)
        asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0" : "+r"(x));
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return kAdditions / elapsed.count();
#else
    return 0.0;
#endif
}

// Prints Google Benchmark's table (the aggregates only, where there are
// repetitions), keeping for the summary the frames per second of each
// benchmark's fastest repetition: the one least disturbed by the rest of the
// machine.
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

    void printSummary(double gigahertz) const
    {
        std::printf("\nThe fastest of the repetitions, side by side in this run. ns per stereo frame;\n"
                    "cycles at the measured clock (%.2f GHz); speed as naive time / path time;\n"
                    "silence after rest as silent time / sounding time, both dispatched.\n\n",
                    gigahertz);
        std::printf("| frames | naive ns | module ns | cycles | module | Sse2 | Avx2 | Plain | silent +0 | silent -0 |\n"
                    "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (int n : kBlockLengths) {
            const double naive = nsPerFrame("Sound/Naive", n), module = nsPerFrame("Sound/Dispatched", n);
            std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", n, number(naive, "%.1f").c_str(),
                        number(module, "%.2f").c_str(), number(module * gigahertz, "%.1f").c_str(),
                        ratio(naive, module).c_str(), ratio(naive, nsPerFrame("Sound/Sse2", n)).c_str(),
                        ratio(naive, nsPerFrame("Sound/Avx2", n)).c_str(),
                        ratio(naive, nsPerFrame("Sound/Plain", n)).c_str(),
                        ratio(nsPerFrame("SilencePositive/Dispatched", n), module, "%.3f").c_str(),
                        ratio(nsPerFrame("SilenceNegative/Dispatched", n), module, "%.3f").c_str());
        }
        std::printf("\nLinear fit of the time per block over these lengths, ns per block + ns per frame:\n");
        for (const char* path : {"Dispatched", "Sse2", "Avx2", "Naive"})
            printFit(path);
        std::printf("\nThe scan for silence and NaN or infinity of a block that starts with a zero, alone:\n");
        for (int n : kScanLengths)
            std::printf("  %4d frames: %6.1f ns per block, %s of a sounding block\n", n, nsPerFrame("Scan", n) * n,
                        ratio(100.0 * nsPerFrame("Scan", n), nsPerFrame("Sound/Dispatched", n), "%.1f%%").c_str());
    }

private:
    double nsPerFrame(const std::string& name, int frames) const
    {
        const auto found = framesPerSecond_.find(name + "/" + std::to_string(frames));
        return found == framesPerSecond_.end() || found->second <= 0.0 ? 0.0 : 1e9 / found->second;
    }

    void printFit(const std::string& path) const
    {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int frames : kBlockLengths) {
            const double perFrame = nsPerFrame("Sound/" + path, frames);
            if (perFrame <= 0.0)
                return;
            const double x = frames, y = perFrame * frames;
            n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        std::printf("  %-10s %7.1f ns + %5.2f ns/frame\n", path.c_str(), (sy - slope * sx) / n, slope);
    }

    static std::string number(double value, const char* format)
    {
        if (value <= 0.0)
            return "-";
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }

    static std::string ratio(double numerator, double denominator, const char* format = "%.2f")
    {
        return denominator <= 0.0 ? "-" : number(numerator / denominator, format);
    }

    std::map<std::string, double> framesPerSecond_;
};

void registerAll()
{
    for (const char* path : {kNaive, "Plain", "Sse2", "Avx2", kDispatched})
        for (int n : kBlockLengths)
            benchmark::RegisterBenchmark((std::string("Sound/") + path).c_str(), blockOnPath, path, Material::Noise)
                ->Arg(n);
    for (int n : kScanLengths)
        benchmark::RegisterBenchmark("Scan", scanOfSound)->Arg(n);
    for (int n : kBlockLengths) {
        benchmark::RegisterBenchmark("SilencePositive/Dispatched", blockOnPath, kDispatched, Material::PositiveZeros)
            ->Arg(n);
        benchmark::RegisterBenchmark("SilenceNegative/Dispatched", blockOnPath, kDispatched, Material::NegativeZeros)
            ->Arg(n);
    }
}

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
    registerAll();
    const double before = measuredGigahertz();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary((before + measuredGigahertz()) / 2);
    benchmark::Shutdown();
    return 0;
}
