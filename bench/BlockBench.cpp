// The block routine side by side in one run, against a naive scalar loop:
// sounding blocks on every path at the block lengths hosts use, silent
// blocks of either sign of zero after the cascades have come to rest, and
// sound in channel 1 beside a resting channel 2 (a mono source). Prints
// Google Benchmark's table, then the summary table: ns and cycles per frame,
// speed against the naive loop, silence against sound, and the fixed cost
// per block from a linear fit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "BlockLoop.h"
#include "FastestRepetitions.h"
#include "NaiveCascade.h"
#include "dsp/FrameKernels.h"
#include "dsp/StereoBlock.h"

using ombrel::dsp::BlockPath;
using ombrel::dsp::OutputRule;

namespace {

constexpr int kBlockLengths[] = {1, 4, 16, 32, 48, 64, 128, 256, 1024};
constexpr int kScanLengths[] = {64, 1024};

enum class Material { Noise, PositiveZeros, NegativeZeros, SecondChannelSilent };

// The effect's two channels as the block routine sees them.
struct Channels {
    ombrel::dsp::StereoCascades cascades;

    void process(BlockPath path, const std::atomic<float>& gain, const float* const* in, float* const* out,
                 int frames, OutputRule rule = OutputRule::Defined)
    {
        ombrel::dsp::processBlock(path, cascades, ombrel::dsp::GainSource::live(gain), in, out, frames, rule);
    }
};

struct Stereo {
    NoiseStream stream;
    Channels channels;
    NaiveStereo naive;
    std::atomic<float> gain{0.8f};

    explicit Stereo(Material material)
    {
        run(ombrel::dsp::fastestPath(), 4096);
        if (material == Material::Noise)
            return;
        // Silence after the sound, long enough for both cascades to come to rest.
        const float zero = material == Material::NegativeZeros ? -0.0f : 0.0f;
        if (material != Material::SecondChannelSilent)
            std::fill(stream.in1.begin(), stream.in1.end(), zero);
        std::fill(stream.in2.begin(), stream.in2.end(), zero);
        run(ombrel::dsp::fastestPath(), 150000);
    }

    void run(BlockPath path, int frames)
    {
        for (int done = 0; done < frames; done += 1024) {
            const int position = done % NoiseStream::kFrames;
            const float* inputs[] = {stream.in1.data() + position, stream.in2.data() + position};
            float* outputs[] = {stream.out1.data() + position, stream.out2.data() + position};
            channels.process(path, gain, inputs, outputs, 1024);
        }
    }
};

constexpr const char* kNaive = "Naive";
constexpr const char* kDispatched = "Dispatched";  // the path processBlock takes by itself

void blockOnPath(benchmark::State& state, const std::string& path, Material material,
                 OutputRule rule)
{
    Stereo s(material);
    if (path == kNaive) {
        runBlocks(state, s.stream, [&](float** in, float** out, int n) {
            naiveStereoBlock(s.naive, s.gain, in[0], in[1], out[0], out[1], n);
        });
        return;
    }
    BlockPath forced = ombrel::dsp::fastestPath();
    if (path != kDispatched) {
        forced = path == "Plain" ? BlockPath::Plain : path == "Sse2" ? BlockPath::Sse2 : path == "Avx2" ? BlockPath::Avx2 : BlockPath::Avx512;
        if (!ombrel::dsp::isSupported(forced)) {
            state.SkipWithError("not supported on this CPU");
            return;
        }
    }
    runBlocks(state, s.stream,
              [&](float** in, float** out, int n) { s.channels.process(forced, s.gain, in, out, n, rule); });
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
    runBlocks(state, s.stream, [&](float** in, float**, int n) { benchmark::DoNotOptimize(scan(in[0], in[1], n)); });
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

// Google Benchmark's table, then the summary from the fastest repetitions.
class SummaryReporter : public FastestRepetitions {
public:
    void printSummary(double gigahertz) const
    {
        std::printf("\nThe fastest of the repetitions, side by side in this run. ns per stereo frame;\n"
                    "cycles at the measured clock (%.2f GHz); speed as naive time / path time;\n"
                    "silence after rest as silent time / sounding time, both dispatched.\n\n",
                    gigahertz);
        std::printf("| frames | naive ns | module ns | cycles | module | Sse2 | Avx2 | Avx512 | Plain | Avx512 / Avx2 | silent +0 | silent -0 |\n"
                    "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (int n : kBlockLengths) {
            const double naive = nsPerFrame("Sound/Naive", n), module = nsPerFrame("Sound/Dispatched", n);
            std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", n,
                        number(naive, "%.1f").c_str(), number(module, "%.2f").c_str(),
                        number(module * gigahertz, "%.1f").c_str(), ratio(naive, module).c_str(),
                        ratio(naive, nsPerFrame("Sound/Sse2", n)).c_str(),
                        ratio(naive, nsPerFrame("Sound/Avx2", n)).c_str(),
                        ratio(naive, nsPerFrame("Sound/Avx512", n)).c_str(),
                        ratio(naive, nsPerFrame("Sound/Plain", n)).c_str(),
                        ratio(nsPerFrame("Sound/Avx2", n), nsPerFrame("Sound/Avx512", n), "%.3f").c_str(),
                        ratio(nsPerFrame("SilencePositive/Dispatched", n), module, "%.3f").c_str(),
                        ratio(nsPerFrame("SilenceNegative/Dispatched", n), module, "%.3f").c_str());
        }
        printAgainstSound("Channel 1 sounding beside a resting channel 2, time against both sounding on the same path",
                          "SecondChannelSilent");
        printAgainstSound("Subnormal outputs written as zeros (the VST 3, CLAP and LV2 rule), time against the\n"
                          "defined floats on the same path",
                          "SoundSubnormalAsZero");
        printTargets(gigahertz);
        std::printf("\nLinear fit of the time per block over these lengths, ns per block + ns per frame:\n");
        for (const char* path : {"Dispatched", "Sse2", "Avx2", "Avx512", "Naive"})
            printFit(path);
        std::printf("\nThe scan for silence and NaN or infinity of a block that starts with a zero, alone:\n");
        for (int n : kScanLengths)
            std::printf("  %4d frames: %6.1f ns per block, %s of a sounding block\n", n, nsPerFrame("Scan", n) * n,
                        ratio(100.0 * nsPerFrame("Scan", n), nsPerFrame("Sound/Dispatched", n), "%.1f%%").c_str());
    }

private:
    // The time of `name` on each vector path against that path's sounding blocks.
    void printAgainstSound(const char* title, const std::string& name) const
    {
        std::printf("\n%s:\n\n| frames | Sse2 | Avx2 | Avx512 |\n|---:|---:|---:|---:|\n", title);
        for (int n : kBlockLengths) {
            std::printf("| %d |", n);
            for (const char* path : {"Sse2", "Avx2", "Avx512"})
                std::printf(" %s |", ratio(nsPerFrame(name + "/" + path, n), nsPerFrame(std::string("Sound/") + path, n),
                                           "%.3f")
                                         .c_str());
            std::printf("\n");
        }
    }

    // What the AVX-512F loop is held to, on a CPU that has it.
    void printTargets(double gigahertz) const
    {
        const auto speedUp = [this](int n) { return ratioOf(nsPerFrame("Sound/Avx2", n), nsPerFrame("Sound/Avx512", n)); };
        if (speedUp(1024) <= 0.0) {
            std::printf("\nTargets of the AVX-512F loop: skipped, this CPU has no AVX-512F.\n");
            return;
        }
        const auto line = [](const char* what, double value, bool met) {
            std::printf("  %-44s %7.3f: %s\n", what, value, met ? "met" : "missed");
        };
        std::printf("\nTargets of the AVX-512F loop:\n");
        const double cycles = nsPerFrame("Sound/Avx512", 1024) * gigahertz;
        line("cycles per frame at 1024 frames, at most 9.5", cycles, cycles <= 9.5);
        line("AVX2 time / AVX-512F time at 1024, at least 1.4", speedUp(1024), speedUp(1024) >= 1.4);
        line("AVX2 time / AVX-512F time at 256, at least 1.2", speedUp(256), speedUp(256) >= 1.2);
        double slowest = 1e9;
        for (int n : kBlockLengths)
            slowest = std::min(slowest, speedUp(n));
        // Below its threshold the AVX-512F path runs the AVX2 loops: the same
        // code, within the run's spread.
        line("the least of them at any length, at least 0.98", slowest, slowest >= 0.98);
        double silent = 0.0;
        for (int n : kBlockLengths)
            for (const char* material : {"SilencePositive/Dispatched", "SilenceNegative/Dispatched"})
                silent = std::max(silent, ratioOf(nsPerFrame(material, n), nsPerFrame("Sound/Dispatched", n)));
        line("silent time / sounding time, the most, at most 1", silent, silent <= 1.0);
    }

    static double ratioOf(double numerator, double denominator)
    {
        return numerator > 0.0 && denominator > 0.0 ? numerator / denominator : 0.0;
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
};

void registerAll()
{
    for (const char* path : {kNaive, "Plain", "Sse2", "Avx2", "Avx512", kDispatched})
        for (int n : kBlockLengths)
            benchmark::RegisterBenchmark((std::string("Sound/") + path).c_str(), blockOnPath, path, Material::Noise,
                                         OutputRule::Defined)
                ->Arg(n);
    // The output rule of the VST 3, CLAP and LV2 editions beside the defined
    // floats of the same paths.
    for (const char* path : {"Sse2", "Avx2", "Avx512"})
        for (int n : kBlockLengths)
            benchmark::RegisterBenchmark((std::string("SoundSubnormalAsZero/") + path).c_str(), blockOnPath, path,
                                         Material::Noise, OutputRule::SubnormalAsZero)
                ->Arg(n);
    for (const char* path : {"Sse2", "Avx2", "Avx512"})
        for (int n : kBlockLengths)
            benchmark::RegisterBenchmark((std::string("SecondChannelSilent/") + path).c_str(), blockOnPath, path,
                                         Material::SecondChannelSilent, OutputRule::Defined)
                ->Arg(n);
    for (int n : kScanLengths)
        benchmark::RegisterBenchmark("Scan", scanOfSound)->Arg(n);
    for (int n : kBlockLengths) {
        benchmark::RegisterBenchmark("SilencePositive/Dispatched", blockOnPath, kDispatched, Material::PositiveZeros,
                                     OutputRule::Defined)
            ->Arg(n);
        benchmark::RegisterBenchmark("SilenceNegative/Dispatched", blockOnPath, kDispatched, Material::NegativeZeros,
                                     OutputRule::Defined)
            ->Arg(n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!initializeRepetitions(argc, argv))
        return 1;
    registerAll();
    const double before = measuredGigahertz();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary((before + measuredGigahertz()) / 2);
    benchmark::Shutdown();
    return 0;
}
