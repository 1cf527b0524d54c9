#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <numeric>
#include <random>
#include <vector>

#include "dsp/Bits.h"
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
using ombrel::dsp::StereoCascades;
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
// channel, and silences of +0.0 or of -0.0 long enough for both cascades to
// come to rest.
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
            ch1[i] = kind_ == Kind::OneChannelSilent && silentChannel_ == 0 ? zero_ : sample(0);
            ch2[i] = kind_ == Kind::OneChannelSilent && silentChannel_ == 1 ? zero_ : sample(1);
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
        zero_ = random_() % 2 ? 0.0f : -0.0f;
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
            return zero_;
        }
        return 0.0f;
    }

    std::mt19937 random_;
    Kind kind_ = Kind::Silence;
    int left_ = 0;
    int silentChannel_ = 0;
    float zero_ = 0.0f;
    float amplitude_ = 1.0f;
    long phase_ = 0;
};

// Where a block's four channel buffers lie within one piece of memory, in
// slots of the block length plus some slack, and how far into its slot each
// output starts.
struct Arrangement {
    const char* name;
    int in1, in2, out1, out2;  // slot of each buffer
    int shift1, shift2;        // floats into the slot
    bool feedsBack;            // output 1 is written ahead of where input 1 is read
};

constexpr Arrangement kArrangements[] = {
    {"separate", 0, 1, 2, 3, 0, 0, false},
    {"in place", 0, 1, 0, 1, 0, 0, false},
    {"crossed", 0, 1, 1, 0, 0, 0, false},
    {"one input buffer", 0, 0, 1, 2, 0, 0, false},
    {"one output buffer", 0, 1, 2, 2, 0, 0, false},
    {"output ahead of input", 0, 1, 0, 2, 3, 0, true},
    {"outputs overlapping", 0, 1, 2, 2, 0, 3, false},
};

// Memory that starts on a 32-byte boundary, so that a float's index in it
// tells its alignment.
template <typename T>
struct Aligned32 {
    using value_type = T;
    Aligned32() = default;
    template <typename U>
    Aligned32(const Aligned32<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{32})); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{32}); }
    friend bool operator==(const Aligned32&, const Aligned32&) { return true; }
};
using Memory = std::vector<float, Aligned32<float>>;

// Slots of `slot` floats each, slot s moved lead[s] floats further in.
struct Layout {
    int slot;
    int lead[4];
    float* start(Memory& memory, int s) const { return memory.data() + s * slot + lead[s]; }
};

struct Buffers {
    const float* inputs[2];
    float* outputs[2];
};

Buffers buffersIn(Memory& memory, const Arrangement& a, const Layout& layout)
{
    return {{layout.start(memory, a.in1), layout.start(memory, a.in2)},
            {layout.start(memory, a.out1) + a.shift1, layout.start(memory, a.out2) + a.shift2}};
}

// The plain definition, frame by frame.
struct Definition {
    AllpassCascade cascade1, cascade2;

    void process(const Buffers& b, float gain, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            const float x1 = b.inputs[0][i], x2 = b.inputs[1][i];
            const float y1 = cascade1.processSample(x1), y2 = cascade2.processSample(x2);
            b.outputs[0][i] = y1 * gain;
            b.outputs[1][i] = y2 * gain;
        }
    }
};

// A path's run, under the worst host mode.
void processOn(BlockPath path, StereoCascades& cascades, const Buffers& b, float gainValue, int frames)
{
    const std::atomic<float> gain{gainValue};
    const HostileFloatingPointMode hostMode;
    processBlock(path, cascades, ombrel::dsp::GainSource::live(gain), b.inputs, b.outputs, frames);
}

bool isZero(float x) { return (ombrel::bitCast<std::uint32_t>(x) & 0x7FFFFFFF) == 0; }
bool sameFloatBits(float x, float y) { return ombrel::bitCast<std::uint32_t>(x) == ombrel::bitCast<std::uint32_t>(y); }
bool sameBits(const AllpassCascade::State& a, const AllpassCascade::State& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(AllpassCascade::State)) == 0;
}
bool sameState(const StereoCascades& cascades, const Definition& d)
{
    return sameBits(cascades.cascade1().state(), d.cascade1.state()) &&
           sameBits(cascades.cascade2().state(), d.cascade2.state());
}

// Whether the channel's samples are all the same zero and its cascade rests for it.
bool restsThrough(const std::vector<float>& x, const AllpassCascade& cascade)
{
    return !x.empty() && isZero(x[0]) &&
           std::all_of(x.begin(), x.end(), [&](float s) { return sameFloatBits(s, x[0]); }) &&
           restingOutput(cascade, x[0]);
}

std::vector<BlockPath> supportedPaths()
{
    std::vector<BlockPath> paths;
    for (BlockPath p : {BlockPath::Plain, BlockPath::Sse2, BlockPath::Avx2, BlockPath::Avx512})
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

// Lengths at each side of those where the block routine changes its way:
// frame by frame below 4, the AVX-512F wavefront from 56 (and its groups of
// 8 after a fill of 24 steps), chunks of 8192.
int thresholdLength(std::mt19937& random)
{
    static constexpr int lengths[] = {3, 4, 5, 23, 24, 25, 31, 32, 33, 55, 56, 57, 63, 64, 65, 8191, 8192, 8193};
    return lengths[random() % std::size(lengths)];
}

float randomGain(std::mt19937& random)
{
    static constexpr float gains[] = {1.0f, 0.5f, 0.0f, -0.0f, -1.0f, -0.75f, 3.0f, 1.0e-3f, 1.0e30f};
    const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, std::size(gains))(random);
    return pick < std::size(gains) ? gains[pick]
                                   : std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
}

// The plain definition and every supported path, each with cascades of its
// own, run side by side block after block.
class SideBySide {
public:
    SideBySide() : paths_(supportedPaths()), runs_(paths_.size()) {}

    const Definition& definition() const { return definition_; }

    // One block of ch1 and ch2 in buffers laid out as `a` and `layout` say,
    // every other float of the memory a NaN; each path under a hostile host
    // mode. The whole memory and both cascades' state must then match the
    // definition's bit for bit.
    ::testing::AssertionResult run(const Arrangement& a, const Layout& layout, const float* ch1, const float* ch2,
                                   int length, float gain)
    {
        const int count = std::max(length, 0);
        want_.assign(4 * layout.slot, std::numeric_limits<float>::quiet_NaN());
        std::copy(ch2, ch2 + count, layout.start(want_, a.in2));
        std::copy(ch1, ch1 + count, layout.start(want_, a.in1));
        before_ = want_;
        definition_.process(buffersIn(want_, a, layout), gain, length);
        for (std::size_t p = 0; p < paths_.size(); ++p) {
            got_ = before_;
            processOn(paths_[p], runs_[p], buffersIn(got_, a, layout), gain, length);
            const auto mismatch = std::mismatch(want_.begin(), want_.end(), got_.begin(), sameFloatBits);
            if (mismatch.first != want_.end())
                return ::testing::AssertionFailure()
                       << nameOf(paths_[p]) << ", " << length << " frames (" << a.name << ", gain " << gain
                       << "): memory differs at float " << (mismatch.first - want_.begin()) << ", "
                       << *mismatch.second << " where the definition gives " << *mismatch.first;
            if (!sameState(runs_[p], definition_))
                return ::testing::AssertionFailure() << nameOf(paths_[p]) << ": cascade state differs";
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::vector<BlockPath> paths_;
    Definition definition_;
    std::vector<StereoCascades> runs_;
    Memory want_, before_, got_;
};

struct Coverage {
    long frames = 0;
    long restingBlocks = 0;            // blocks met with both channels silent and at rest
    long oneChannelRestingBlocks = 0;  // and with one of them
    long negativeRestingBlocks = 0;    // blocks with a channel resting for -0.0
    long nonFiniteSamples = 0;
    long nonFiniteFedBack = 0;         // of them in blocks whose output runs ahead of their input
    bool finiteAtEnd = false;          // neither channel has turned to NaN for good
};

// Runs `frames` frames of material through the plain definition and through
// every supported path side by side, in blocks of random length, arrangement
// and gain, each path under a hostile host mode. After every block the whole
// memory and both cascades' state must match the definition bit for bit.
Coverage compareWithDefinition(Material& material, long frames, unsigned seed,
                               int (*blockLength)(std::mt19937&) = randomBlockLength)
{
    std::mt19937 random(seed);
    SideBySide sides;
    std::vector<float> ch1, ch2;
    Coverage coverage;
    for (long block = 0; coverage.frames < frames; ++block) {
        const int length = blockLength(random);
        const int count = std::max(length, 0);
        ch1.resize(count);
        ch2.resize(count);
        material.next(ch1.data(), ch2.data(), count);

        const Arrangement* a = &kArrangements[random() % std::size(kArrangements)];
        float gain = randomGain(random);
        // The output is fed back into the input: keep the loop from growing.
        if (a->feedsBack && !(std::fabs(gain) <= 0.75f))
            gain = 0.5f;
        if (!a->feedsBack) {
            const Definition& d = sides.definition();
            const bool rests1 = restsThrough(ch1, d.cascade1), rests2 = restsThrough(ch2, d.cascade2);
            coverage.restingBlocks += rests1 && rests2;
            coverage.oneChannelRestingBlocks += rests1 != rests2;
            coverage.negativeRestingBlocks += (rests1 && std::signbit(ch1[0])) || (rests2 && std::signbit(ch2[0]));
        }
        if (const auto same = sides.run(*a, {count + 8, {}}, ch1.data(), ch2.data(), length, gain); !same) {
            ADD_FAILURE() << "block " << block << ": " << same.message();
            return coverage;
        }
        coverage.frames += count;
        const long nonFinite = std::count_if(ch1.begin(), ch1.end(), [](float x) { return !std::isfinite(x); }) +
                               std::count_if(ch2.begin(), ch2.end(), [](float x) { return !std::isfinite(x); });
        coverage.nonFiniteSamples += nonFinite;
        coverage.nonFiniteFedBack += a->feedsBack ? nonFinite : 0;
    }
    const Definition& d = sides.definition();
    coverage.finiteAtEnd = d.cascade1.hasFiniteState() && d.cascade2.hasFiniteState();
    return coverage;
}

// Both cascades after a sound and then `zero` long enough to rest.
Definition restedOn(float zero)
{
    Definition d;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i)
        d.cascade1.processSample(noise(random)), d.cascade2.processSample(noise(random));
    for (int i = 0; i < 100000; ++i)
        d.cascade1.processSample(zero), d.cascade2.processSample(zero);
    return d;
}

// Runs a stereo stream through the definition and through `path` in blocks of
// the given lengths (cycling), with the gain before each block taken from
// `gains` (cycling), and reports the first frame or state that differs.
::testing::AssertionResult matchesDefinition(BlockPath path, Definition definition, const std::vector<float> (&in)[2],
                                             const std::vector<int>& lengths, const std::vector<float>& gains = {0.5f})
{
    StereoCascades cascades(definition.cascade1, definition.cascade2);
    const int frames = static_cast<int>(in[0].size());
    std::vector<float> want[2] = {in[0], in[1]}, got[2] = {in[0], in[1]};  // in place
    for (int start = 0, b = 0; start < frames; ++b) {
        const int length = std::min(lengths[b % lengths.size()], frames - start);
        const float gain = gains[b % gains.size()];
        definition.process({{want[0].data() + start, want[1].data() + start}, {want[0].data() + start, want[1].data() + start}},
                           gain, length);
        processOn(path, cascades, {{got[0].data() + start, got[1].data() + start}, {got[0].data() + start, got[1].data() + start}},
                  gain, length);
        for (int c = 0; c < 2; ++c)
            for (int i = start; i < start + std::max(length, 0); ++i)
                if (!sameFloatBits(want[c][i], got[c][i]))
                    return ::testing::AssertionFailure() << nameOf(path) << ": channel " << c + 1 << ", frame " << i
                                                         << " (block " << b << " of " << length << "): " << got[c][i]
                                                         << " where the definition gives " << want[c][i];
        if (!sameState(cascades, definition))
            return ::testing::AssertionFailure() << nameOf(path) << ": state differs after block " << b;
        start += std::max(length, 0);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Says which loops this run covers: the machines that run the tests differ.
TEST(BlockPaths, EachLoopIsAvailableWhereverTheCpuHasIt)
{
    EXPECT_TRUE(isSupported(BlockPath::Plain));
#if defined(__x86_64__) || defined(__i386__)
    const bool avx2 = __builtin_cpu_supports("avx2"), avx512 = avx2 && __builtin_cpu_supports("avx512f");
    EXPECT_TRUE(isSupported(BlockPath::Sse2));
    EXPECT_EQ(isSupported(BlockPath::Avx2), avx2);
    EXPECT_EQ(isSupported(BlockPath::Avx512), avx512);
    EXPECT_EQ(ombrel::dsp::fastestPath(), avx512 ? BlockPath::Avx512 : avx2 ? BlockPath::Avx2 : BlockPath::Sse2);
#else
    EXPECT_EQ(ombrel::dsp::fastestPath(), BlockPath::Plain);
#endif
    for (BlockPath p : {BlockPath::Plain, BlockPath::Sse2, BlockPath::Avx2, BlockPath::Avx512}) {
        if (isSupported(p))
            std::cout << "[ path     ] " << nameOf(p) << " runs here\n";
        else
            std::cout << "[ path     ] " << nameOf(p) << " skipped: this CPU has no "
                      << (p == BlockPath::Avx512 ? "AVX-512F" : p == BlockPath::Avx2 ? "AVX2" : "x86") << "\n";
    }
}

TEST(BlockPaths, WithoutAvx512FTheChosenPathIsAvx2)
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx512f"))
        GTEST_SKIP() << "this CPU has AVX-512F";
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "this CPU has no AVX2";
    EXPECT_EQ(ombrel::dsp::fastestPath(), BlockPath::Avx2);
#else
    GTEST_SKIP() << "not x86";
#endif
}

TEST(BlockPaths, SplitsAroundEveryLengthThresholdGiveTheBitsOfTheDefinitionOnEveryPath)
{
    Material material(8);
    const Coverage coverage = compareWithDefinition(material, 3'000'000, 61, thresholdLength);
    EXPECT_GE(coverage.frames, 3'000'000);
    EXPECT_GT(coverage.nonFiniteSamples, 0);
}

TEST(BlockPaths, TenMillionFramesOfVariedMaterialGiveTheBitsOfTheDefinitionOnEveryPath)
{
    Material material(6);
    const Coverage coverage = compareWithDefinition(material, 10'000'000, 60);
    EXPECT_GE(coverage.frames, 10'000'000);
    EXPECT_TRUE(coverage.finiteAtEnd);
    EXPECT_GT(coverage.restingBlocks, 500) << "too little silence";
    EXPECT_GT(coverage.oneChannelRestingBlocks, 500) << "too little silence in one channel";
    EXPECT_GT(coverage.negativeRestingBlocks, 500) << "too little silence of -0.0";
    EXPECT_GT(coverage.nonFiniteSamples, 1000) << "too few NaNs and infinities";
    EXPECT_GT(coverage.nonFiniteFedBack, 50) << "too few NaNs and infinities fed back";
    std::cout << "[ coverage ] " << coverage.restingBlocks << " blocks with both channels at rest, "
              << coverage.oneChannelRestingBlocks << " with one, " << coverage.negativeRestingBlocks
              << " with one at rest for -0.0, " << coverage.nonFiniteSamples << " non-finite samples\n";
}

TEST(BlockPaths, EveryBlockLengthGivesTheBitsOfTheDefinitionOnEveryPath)
{
    // Every length up to 70, which covers each loop's short form, its fill
    // and drain and every remainder of its batches, then random lengths.
    std::vector<int> lengths;
    for (int n = 0; n <= 70; ++n)
        lengths.push_back(n);
    std::mt19937 random(8);
    for (int b = 0; b < 300; ++b)
        lengths.push_back(std::uniform_int_distribution<int>(71, 4096)(random));
    const long frames = std::accumulate(lengths.begin(), lengths.end(), 0L);
    std::vector<float> in[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (long i = 0; i < frames; ++i)
        in[0][i] = noise(random), in[1][i] = noise(random);
    for (BlockPath path : supportedPaths())
        EXPECT_TRUE(matchesDefinition(path, Definition(), in, lengths, {0.5f, -1.0f, 0.0f}));
}

TEST(BlockPaths, BuffersAtEveryFourByteOffsetGiveTheBitsOfTheDefinitionOnEveryPath)
{
    // Hosts align their buffers to a float and no more. Each arrangement,
    // its slots 0 to 7 floats past a 32-byte boundary (each slot one float
    // further than the one before), through blocks that take every way
    // through the block routine and its frame loops.
    const struct {
        const char* what;
        int frames;
        int zeros1, zeros2;  // leading zeros in each channel
        int nanAt;           // a NaN in channel 1 at this frame, or -1
    } blocks[] = {
        {"silence: a resting block", 37, 37, 37, -1},
        {"one channel resting beside sound", 70, 70, 0, -1},
        {"the short way", 1, 0, 0, -1},
        {"the short way", 3, 0, 0, -1},
        {"filling and draining, no steady step", 5, 0, 0, -1},
        {"filling and draining, no steady step", 9, 0, 0, -1},
        {"steady pairs and one step more", 64, 0, 0, -1},
        {"steady pairs only", 67, 0, 0, -1},
        {"past a stretch of the two halves", 300, 0, 0, -1},
        {"a cut after a NaN", 50, 0, 0, 20},
        {"a zero first: the scan", 40, 0, 1, -1},
    };
    for (const Arrangement& a : kArrangements)
        for (int offset = 0; offset < 8; ++offset) {
            SideBySide sides;
            std::mt19937 random(10);
            std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
            for (const auto& b : blocks) {
                std::vector<float> ch1(b.frames), ch2(b.frames);
                for (int i = 0; i < b.frames; ++i) {
                    ch1[i] = i < b.zeros1 ? 0.0f : noise(random);
                    ch2[i] = i < b.zeros2 ? 0.0f : noise(random);
                }
                if (b.nanAt >= 0)
                    ch1[b.nanAt] = std::nanf("");
                int lead[4];
                for (int slot = 0; slot < 4; ++slot)
                    lead[slot] = (offset + slot) % 8;
                const Layout layout{(b.frames + 15) / 8 * 8, {lead[0], lead[1], lead[2], lead[3]}};
                ASSERT_TRUE(sides.run(a, layout, ch1.data(), ch2.data(), b.frames, 0.5f))
                    << b.what << ", slot 0 " << offset << " floats past a 32-byte boundary";
            }
        }
}

TEST(BlockPaths, SilenceOfEitherSignStartingAndEndingAtEveryOffsetGivesTheBitsOfTheDefinition)
{
    // From cascades at rest, blocks of kBlock frames; at every offset of the
    // second block the input changes: from silence to sound or to the other
    // zero, or from sound to silence, in one channel or in both.
    constexpr int kBlock = 37, kFrames = 5 * kBlock;
    const struct {
        const char* what;
        float before, after;  // NaN: sound
        bool bothChannels;
    } cases[] = {
        {"+0.0, then sound", 0.0f, NAN, false},   {"-0.0, then sound", -0.0f, NAN, true},
        {"+0.0, then -0.0", 0.0f, -0.0f, false},  {"-0.0, then +0.0", -0.0f, 0.0f, true},
        {"sound, then +0.0", NAN, 0.0f, true},    {"sound, then -0.0", NAN, -0.0f, false},
    };
    const Definition rested[] = {restedOn(0.0f), restedOn(-0.0f)};
    std::mt19937 random(9);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const auto& c : cases)
        for (float rest : {0.0f, -0.0f}) {
            for (int offset = 0; offset <= kBlock; ++offset) {
                std::vector<float> in[2] = {std::vector<float>(kFrames, rest), std::vector<float>(kFrames, rest)};
                for (int ch = 0; ch < (c.bothChannels ? 2 : 1); ++ch)
                    for (int i = kBlock; i < kFrames; ++i) {
                        const float x = i < kBlock + offset ? c.before : c.after;
                        in[ch][i] = std::isnan(x) ? noise(random) : x;
                    }
                for (BlockPath path : supportedPaths())
                    ASSERT_TRUE(matchesDefinition(path, rested[std::signbit(rest)], in, {kBlock}))
                        << c.what << " at offset " << offset << ", at rest for " << rest;
            }
        }
}

TEST(BlockPaths, ARestLastsAcrossGainChangesAndEndsWithTheFirstBlockThatFilters)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> gains = {1.0f, -1.0f, 0.0f, -0.0f, 0.5f, -2.5f, inf, -inf, std::nanf(""), 1.0e-40f};
    for (float zero : {0.0f, -0.0f}) {
        const Definition rested = restedOn(zero);
        std::vector<float> in[2] = {std::vector<float>(2000, zero), std::vector<float>(2000, zero)};
        for (BlockPath path : supportedPaths()) {
            EXPECT_TRUE(matchesDefinition(path, rested, in, {64, 1, 7, 200}, gains));

            StereoCascades cascades(rested.cascade1, rested.cascade2);
            float silence[2][64], out[2][64];
            std::fill(&silence[0][0], &silence[0][0] + 128, zero);
            const float* inputs[] = {silence[0], silence[1]};
            float* outputs[] = {out[0], out[1]};
            for (float gain : gains) {
                const std::atomic<float> g{gain};
                processBlock(path, cascades, ombrel::dsp::GainSource::live(g), inputs, outputs, 64);
                EXPECT_TRUE(cascades.restsFor(0, zero) && cascades.restsFor(1, zero)) << nameOf(path) << ", gain " << gain;
            }
            silence[1][10] = 1.0f;  // one sample of sound in channel 2
            processBlock(path, cascades, ombrel::dsp::GainSource::live(std::atomic<float>{1.0f}), inputs, outputs, 64);
            EXPECT_TRUE(cascades.restsFor(0, zero)) << nameOf(path);
            EXPECT_FALSE(cascades.restsFor(1, zero)) << nameOf(path);
        }
    }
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
    AllpassCascade plain[2];
    for (int c = 0; c < 2; ++c) {
        for (float x : in[c]) {
            const float y = plain[c].processSample(x) * kGain;
            if (!std::isfinite(x)) {
                ASSERT_EQ(ombrel::test::bitsOf(y), ombrel::test::nonFiniteOutputBits(ombrel::test::bitsOf(x), kGain));
            }
        }
        EXPECT_TRUE(restingOutput(plain[c], 0.0f)) << "channel " << c + 1 << " has not come to rest";
    }
    // Cascades handed over with a non-finite state start again before their
    // first sample, as processSample does.
    Definition handedOver;
    handedOver.cascade1.state()[5] = std::numeric_limits<double>::infinity();
    handedOver.cascade2.state()[0] = std::nan("");
    for (BlockPath path : supportedPaths()) {
        for (const std::vector<int>& split : {std::vector<int>{37}, {1}, {2999, 1, 2, 64, 1000}})
            EXPECT_TRUE(matchesDefinition(path, Definition(), in, split, {kGain}));
        EXPECT_TRUE(matchesDefinition(path, handedOver, in, {64}, {kGain}));
    }
}
