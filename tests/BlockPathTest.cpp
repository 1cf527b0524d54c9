#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "dsp/RestingBlock.h"
#include "dsp/StereoBlock.h"

#include "HostFloatingPointMode.h"
#include "SignalFixtures.h"

using ombrel::dsp::AllpassCascade;
using ombrel::dsp::BlockPath;
using ombrel::dsp::isSupported;
using ombrel::dsp::nameOf;
using ombrel::dsp::processBlock;
using ombrel::dsp::restingOutput;
using ombrel::test::HostMode;

namespace {

// The worst a host can leave on its thread: flush-to-zero, denormals-are-zero
// and rounding toward zero.
class HostileFloatingPointMode {
public:
    HostileFloatingPointMode() : saved_(HostMode::get())
    {
        HostMode::set(saved_ | HostMode::flushToZero | HostMode::denormalsAreZero |
                      HostMode::towardZero);
    }
    ~HostileFloatingPointMode() { HostMode::set(saved_); }

private:
    std::uint64_t saved_;
};

// Stereo material in segments of random kind and length: noise from the
// tiniest to loud, tones, sparse impulses, float subnormals, values near the
// float limit, runs of -0.0, sparse NaNs and infinities, silence in one
// channel, and silences long enough for both cascades to come to rest.
class Material {
public:
    explicit Material(unsigned seed) : random_(seed) {}

    void next(float* ch1, float* ch2, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            if (left_ == 0)
                startSegment();
            --left_;
            ++phase_;
            ch1[i] = kind_ == Kind::OneChannelSilent && silentChannel_ == 0 ? 0.0f : sample(0);
            ch2[i] = kind_ == Kind::OneChannelSilent && silentChannel_ == 1 ? 0.0f : sample(1);
        }
    }

private:
    enum class Kind { Noise, Tone, Impulses, Subnormals, Huge, NegativeZeros, NonFinite, OneChannelSilent, Silence };

    void startSegment()
    {
        static constexpr Kind kinds[] = {Kind::Noise,      Kind::Noise,         Kind::Noise,
                                         Kind::Tone,       Kind::Impulses,      Kind::Subnormals,
                                         Kind::Huge,       Kind::NegativeZeros, Kind::NonFinite,
                                         Kind::OneChannelSilent, Kind::Silence};
        kind_ = kinds[std::uniform_int_distribution<int>(0, std::size(kinds) - 1)(random_)];
        const bool longSilence = kind_ == Kind::Silence || kind_ == Kind::OneChannelSilent;
        left_ = longSilence ? std::uniform_int_distribution<int>(80000, 160000)(random_)
                            : std::uniform_int_distribution<int>(1, 40000)(random_);
        silentChannel_ = static_cast<int>(random_() % 2);
        amplitude_ = std::pow(10.0f, std::uniform_real_distribution<float>(-35.0f, 4.0f)(random_));
        phase_ = 0;
    }

    float sample(int channel)
    {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        switch (kind_) {
        case Kind::Noise:
        case Kind::OneChannelSilent:
            return amplitude_ * unit(random_);
        case Kind::Tone:
            return static_cast<float>(std::sin(phase_ * (0.0285 + 0.01 * channel)));
        case Kind::Impulses:
            return random_() % 500 == 0 ? unit(random_) : 0.0f;
        case Kind::Subnormals:
            return unit(random_) * 1.0e-39f;
        case Kind::Huge:
            return unit(random_) * std::numeric_limits<float>::max();
        case Kind::NegativeZeros:
            return -0.0f;
        case Kind::NonFinite:
            if (random_() % 300 == 0)
                return ombrel::test::floatOf(ombrel::test::kNonFiniteBits[random_() % std::size(ombrel::test::kNonFiniteBits)]);
            return unit(random_);
        case Kind::Silence:
            return 0.0f;
        }
        return 0.0f;
    }

    std::mt19937 random_;
    Kind kind_ = Kind::Silence;
    int left_ = 0;
    int silentChannel_ = 0;
    float amplitude_ = 1.0f;
    long phase_ = 0;
};

// Where a block's four channel buffers lie within one piece of memory, in
// slots of the block length plus some slack.
struct Arrangement {
    const char* name;
    int in1, in2, out1, out2;  // slot of each buffer
    bool writesAhead;          // output 1 starts three floats into its slot
};

constexpr Arrangement kArrangements[] = {
    {"separate", 0, 1, 2, 3, false},          {"in place", 0, 1, 0, 1, false},
    {"crossed", 0, 1, 1, 0, false},           {"one input buffer", 0, 0, 1, 2, false},
    {"one output buffer", 0, 1, 2, 2, false}, {"output ahead of input", 0, 1, 0, 2, true},
};

// Two cascades and the memory their blocks run in.
struct Channels {
    AllpassCascade cascade1, cascade2;
    std::vector<float> memory;

    struct Buffers {
        const float* inputs[2];
        float* outputs[2];
    };

    Buffers buffers(const Arrangement& a, int slot)
    {
        float* base = memory.data();
        return {{base + a.in1 * slot, base + a.in2 * slot},
                {base + a.out1 * slot + (a.writesAhead ? 3 : 0), base + a.out2 * slot}};
    }

    // The plain definition, frame by frame.
    void processByDefinition(const Arrangement& a, int slot, float gain, int frames)
    {
        Buffers b = buffers(a, slot);
        for (int i = 0; i < frames; ++i) {
            const float x1 = b.inputs[0][i], x2 = b.inputs[1][i];
            const float y1 = cascade1.processSample(x1), y2 = cascade2.processSample(x2);
            b.outputs[0][i] = y1 * gain;
            b.outputs[1][i] = y2 * gain;
        }
    }

    void processOn(BlockPath path, const Arrangement& a, int slot, float gainValue, int frames)
    {
        Buffers b = buffers(a, slot);
        const std::atomic<float> gain{gainValue};
        const HostileFloatingPointMode hostMode;
        processBlock(path, cascade1, cascade2, gain, b.inputs, b.outputs, frames);
    }
};

bool isPositiveZero(float x) { return std::bit_cast<std::uint32_t>(x) == 0; }
bool sameFloatBits(float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); }
bool sameBits(const AllpassCascade::State& a, const AllpassCascade::State& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(AllpassCascade::State)) == 0;
}

std::vector<BlockPath> supportedPaths()
{
    std::vector<BlockPath> paths;
    for (BlockPath p : {BlockPath::Plain, BlockPath::Sse2, BlockPath::Avx2})
        if (isSupported(p))
            paths.push_back(p);
    return paths;
}

int randomBlockLength(std::mt19937& random)
{
    const int kind = std::uniform_int_distribution<int>(0, 99)(random);
    if (kind < 3)
        return kind == 0 ? -3 : 0;
    if (kind < 60)
        return std::uniform_int_distribution<int>(1, 64)(random);
    if (kind < 90)
        return std::uniform_int_distribution<int>(65, 1024)(random);
    return std::uniform_int_distribution<int>(1025, 8192)(random);
}

float randomGain(std::mt19937& random)
{
    static constexpr float gains[] = {1.0f, 0.5f, 0.0f, -0.0f, -1.0f, -0.75f, 3.0f, 1.0e-3f, 1.0e30f};
    const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, std::size(gains))(random);
    return pick < std::size(gains) ? gains[pick]
                                   : std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
}

struct Coverage {
    long frames = 0;
    long restingBlocks = 0;            // blocks met with both channels silent and at rest
    long oneChannelRestingBlocks = 0;  // and with one of them
    long nonFiniteSamples = 0;
    bool finiteAtEnd = false;          // neither channel has turned to NaN for good
};

// Runs `frames` frames of material through the plain definition and through
// every supported path side by side, in blocks of random length, arrangement
// and gain, each path under a hostile host mode. After every block the whole
// memory and both cascades' state must match the definition bit for bit.
Coverage compareWithDefinition(Material& material, long frames, unsigned seed)
{
    std::mt19937 random(seed);
    const std::vector<BlockPath> paths = supportedPaths();
    Channels definition;
    std::vector<Channels> runs(paths.size());
    std::vector<float> ch1, ch2;
    Coverage coverage;
    for (long block = 0; coverage.frames < frames; ++block) {
        const int length = randomBlockLength(random);
        const int count = std::max(length, 0);
        ch1.resize(count);
        ch2.resize(count);
        material.next(ch1.data(), ch2.data(), count);

        const Arrangement* a = &kArrangements[random() % std::size(kArrangements)];
        float gain = randomGain(random);
        if (a->writesAhead) {
            // The output is fed back into the input: keep the loop from
            // overflowing into NaN for good.
            if (!std::all_of(ch1.begin(), ch1.end(), [](float x) { return std::fabs(x) < 1.0e30f; }))
                a = &kArrangements[0];
            if (!(std::fabs(gain) <= 0.75f))
                gain = 0.5f;
        }
        const int slot = count + 8;
        definition.memory.assign(4 * slot, std::numeric_limits<float>::quiet_NaN());
        std::copy(ch2.begin(), ch2.end(), definition.memory.begin() + a->in2 * slot);
        std::copy(ch1.begin(), ch1.end(), definition.memory.begin() + a->in1 * slot);
        if (count > 0 && !a->writesAhead) {
            const bool rests1 = std::all_of(ch1.begin(), ch1.end(), isPositiveZero) && restingOutput(definition.cascade1);
            const bool rests2 = std::all_of(ch2.begin(), ch2.end(), isPositiveZero) && restingOutput(definition.cascade2);
            coverage.restingBlocks += rests1 && rests2;
            coverage.oneChannelRestingBlocks += rests1 != rests2;
        }
        for (Channels& run : runs)
            run.memory = definition.memory;

        definition.processByDefinition(*a, slot, gain, length);
        for (std::size_t p = 0; p < paths.size(); ++p) {
            const BlockPath path = paths[p];
            runs[p].processOn(path, *a, slot, gain, length);
            const auto& want = definition.memory;
            const auto& got = runs[p].memory;
            const auto mismatch = std::mismatch(want.begin(), want.end(), got.begin(), sameFloatBits);
            if (mismatch.first != want.end()) {
                ADD_FAILURE() << nameOf(path) << ", block " << block << " of " << length << " frames ("
                              << a->name << ", gain " << gain << "): memory differs at float "
                              << (mismatch.first - want.begin()) << ", " << *mismatch.second
                              << " where the definition gives " << *mismatch.first;
                return coverage;
            }
            if (!sameBits(runs[p].cascade1.state(), definition.cascade1.state()) ||
                !sameBits(runs[p].cascade2.state(), definition.cascade2.state())) {
                ADD_FAILURE() << nameOf(path) << ", block " << block << ": cascade state differs";
                return coverage;
            }
        }
        coverage.frames += count;
        coverage.nonFiniteSamples += std::count_if(ch1.begin(), ch1.end(), [](float x) { return !std::isfinite(x); }) +
                                     std::count_if(ch2.begin(), ch2.end(), [](float x) { return !std::isfinite(x); });
    }
    coverage.finiteAtEnd = std::all_of(definition.cascade1.state().begin(), definition.cascade1.state().end(),
                                       [](double s) { return std::isfinite(s); }) &&
                           std::all_of(definition.cascade2.state().begin(), definition.cascade2.state().end(),
                                       [](double s) { return std::isfinite(s); });
    return coverage;
}

}  // namespace

TEST(BlockPaths, PlainAndSse2AreAvailableOnX86AndAvx2WhereverTheCpuHasIt)
{
    EXPECT_TRUE(isSupported(BlockPath::Plain));
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(isSupported(BlockPath::Sse2));
    EXPECT_EQ(isSupported(BlockPath::Avx2), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(ombrel::dsp::fastestPath(), __builtin_cpu_supports("avx2") ? BlockPath::Avx2 : BlockPath::Sse2);
#else
    EXPECT_EQ(ombrel::dsp::fastestPath(), BlockPath::Plain);
#endif
    for (BlockPath p : supportedPaths())
        std::cout << "[ path     ] " << nameOf(p) << " runs here\n";
}

TEST(BlockPaths, TenMillionFramesOfVariedMaterialGiveTheBitsOfTheDefinitionOnEveryPath)
{
    Material material(6);
    const Coverage coverage = compareWithDefinition(material, 10'000'000, 60);
    EXPECT_GE(coverage.frames, 10'000'000);
    EXPECT_TRUE(coverage.finiteAtEnd);
    EXPECT_GT(coverage.restingBlocks, 500) << "too little silence";
    EXPECT_GT(coverage.oneChannelRestingBlocks, 500) << "too little silence in one channel";
    EXPECT_GT(coverage.nonFiniteSamples, 1000) << "too few NaNs and infinities";
    std::cout << "[ coverage ] " << coverage.restingBlocks << " blocks with both channels at rest, "
              << coverage.oneChannelRestingBlocks << " with one, " << coverage.nonFiniteSamples
              << " non-finite samples\n";
}

TEST(BlockPaths, NonFiniteSamplesCostOnlyTheirOwnFramesWithTheSameBitsOnEveryPath)
{
    // Sound with NaNs and infinities of every kind in either channel or both,
    // alone and in runs, then silence long enough for both cascades to rest.
    constexpr int kSound = 3000, kFrames = kSound + 100000;
    std::vector<float> in[2] = {std::vector<float>(kFrames, 0.0f), std::vector<float>(kFrames, 0.0f)};
    Material material(7);
    material.next(in[0].data(), in[1].data(), kSound);
    const struct {
        int channel;  // 2: both
        int frame, run;
    } bad[] = {{0, 0, 1}, {1, 36, 1}, {2, 37, 2}, {0, 100, 5}, {1, 500, 40}, {2, 1000, 1}, {0, 2999, 1}};
    std::size_t pick = 0;
    for (const auto& b : bad)
        for (int i = b.frame; i < b.frame + b.run; ++i)
            for (int c = 0; c < 2; ++c)
                if (b.channel == c || b.channel == 2)
                    in[c][i] = ombrel::test::floatOf(ombrel::test::kNonFiniteBits[pick++ % std::size(ombrel::test::kNonFiniteBits)]);

    constexpr float kGain = -0.75f;
    std::vector<float> want[2];
    AllpassCascade plain[2];
    for (int c = 0; c < 2; ++c) {
        for (float x : in[c]) {
            const float y = plain[c].processSample(x) * kGain;
            if (!std::isfinite(x)) {
                ASSERT_EQ(ombrel::test::bitsOf(y), ombrel::test::nonFiniteOutputBits(ombrel::test::bitsOf(x), kGain));
            }
            want[c].push_back(y);
        }
        EXPECT_TRUE(restingOutput(plain[c])) << "channel " << c + 1 << " has not come to rest";
    }

    const std::vector<int> splits[] = {{37}, {1}, {2999, 1, 2, 64, 1000}};
    for (BlockPath path : supportedPaths())
        for (const std::vector<int>& split : splits) {
            AllpassCascade c1, c2;
            const std::atomic<float> gain{kGain};
            std::vector<float> out[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
            const HostileFloatingPointMode hostMode;
            for (int start = 0, b = 0; start < kFrames; start += split[b++ % split.size()]) {
                const float* inputs[] = {in[0].data() + start, in[1].data() + start};
                float* outputs[] = {out[0].data() + start, out[1].data() + start};
                processBlock(path, c1, c2, gain, inputs, outputs,
                             std::min<int>(split[b % split.size()], kFrames - start));
            }
            for (int c = 0; c < 2; ++c) {
                const auto mismatch = std::mismatch(want[c].begin(), want[c].end(), out[c].begin(), sameFloatBits);
                ASSERT_TRUE(mismatch.first == want[c].end())
                    << nameOf(path) << ", blocks of " << split[0] << "...: channel " << c + 1 << " differs at frame "
                    << (mismatch.first - want[c].begin());
            }
            EXPECT_TRUE(sameBits(c1.state(), plain[0].state()) && sameBits(c2.state(), plain[1].state()))
                << nameOf(path);
        }
}
