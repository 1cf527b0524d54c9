/*
 * Checks that the shortcut for silent input gives the same bits as filtering sample by sample. A
 * cascade fed one kind of zero for long enough stops changing, and restingOutput then gives the
 * single value it repeats, which writeRestingBlock multiplies by the gain over a whole block. The
 * tests bring cascades to that point or stop short of it, and run plain cascades alongside as the
 * reference. The last test covers the scan that tells which zero, if either, fills a channel, and
 * holds its variants to a sample-by-sample answer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "SignalFixtures.h"
#include "dsp/BlockPath.h"
#include "dsp/FloatingPointMode.h"
#include "dsp/RestingBlock.h"
#include "dsp/StereoBlock.h"

using ombrel::dsp::AllpassCascade;
using ombrel::dsp::BlockPath;
using ombrel::dsp::DefaultFloatingPointMode;
using ombrel::dsp::InputScan;
using ombrel::dsp::restingOutput;
using ombrel::dsp::Silence;
using ombrel::dsp::StereoCascades;
using ombrel::dsp::StereoFrames;
using ombrel::dsp::StereoState;
using ombrel::dsp::writeRestingBlock;
using ombrel::test::bitsOf;

namespace {

// Sounds a fresh cascade with 2000 frames of seeded noise, then feeds it the given zero. The sign
// of that zero is a parameter because +0.0 and -0.0 count as separate inputs to restingOutput.
AllpassCascade afterSound(unsigned seed, int silentFrames, float zero = 0.0f)
{
    AllpassCascade cascade;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i)
        cascade.processSample(noise(random));
    for (int i = 0; i < silentFrames; ++i)
        cascade.processSample(zero);
    return cascade;
}

constexpr int kAtRest = 100000;  // the decay takes about 70,000 frames

// Compares bits, so +0.0 and -0.0 count as different and a NaN matches one with the same bits.
bool sameState(const AllpassCascade& a, const AllpassCascade& b)
{
    return std::memcmp(a.state().data(), b.state().data(), sizeof(AllpassCascade::State)) == 0;
}

}  // namespace

TEST(RestingBlock, AFreshCascadeRestsForEitherZeroButOneThatJustSoundedDoesNot)
{
    for (float zero : {0.0f, -0.0f}) {
        const std::optional<float> fresh = restingOutput(AllpassCascade(), zero);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(bitsOf(*fresh), 0u) << zero;  // a fresh cascade stays all zero and gives +0.0
        // 1000 silent frames are far short of the decay, so there must be no resting value yet.
        EXPECT_FALSE(restingOutput(afterSound(1, 1000, zero), zero));
        EXPECT_TRUE(restingOutput(afterSound(1, kAtRest, zero), zero)) << zero;
    }
}

// The reference cascades go on filtering zeros from the same resting state, so each frame must
// match the repeated value times the gain. Comparing bits also lets a NaN result, such as infinity
// times zero, be checked, which float equality would reject.
TEST(RestingBlock, ASilentBlockAtRestGivesThePlainOutputTimesEveryGain)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float gainValue : {1.0f, -1.0f, 0.0f, -0.0f, 0.5f, -2.5f, inf, -inf, std::nanf("")})
        for (int frames = 1; frames <= 9; ++frames) {  // every remainder of the four-frame stores
            // One channel rests on +0.0 and the other on -0.0, so each needs its own value.
            AllpassCascade plain1 = afterSound(1, kAtRest), plain2 = afterSound(2, kAtRest, -0.0f);
            const std::optional<float> y1 = restingOutput(plain1, 0.0f), y2 = restingOutput(plain2, -0.0f);
            ASSERT_TRUE(y1 && y2);
            StereoState state;
            // The extra element keeps its 0.5 unless a store runs past the block.
            std::vector<float> out1(frames + 1, 0.5f), out2(frames + 1, 0.5f);
            const std::atomic<float> gain{gainValue};
            {
                // The mode covers only the call under test; its scope ends before the expected
                // values are computed.
                const DefaultFloatingPointMode ieeeMode;
                writeRestingBlock({state, ombrel::dsp::GainSource::live(gain), nullptr, out1.data(), nullptr, out2.data(), frames,
                                   ombrel::dsp::OutputRule::Defined},
                                  *y1, *y2);
            }
            for (int i = 0; i < frames; ++i) {
                ASSERT_EQ(bitsOf(out1[i]), bitsOf(plain1.processSample(0.0f) * gainValue)) << gainValue << " " << i;
                ASSERT_EQ(bitsOf(out2[i]), bitsOf(plain2.processSample(-0.0f) * gainValue)) << gainValue << " " << i;
            }
            EXPECT_EQ(out1[frames], 0.5f);
            EXPECT_EQ(out2[frames], 0.5f);
        }
}

// The first channel is caught at several points of its decay while the second is already at rest,
// so the block must come out right even when only one channel still moves.
TEST(RestingBlock, OnlyACascadeAtItsFixedPointRestsAndASilentBlockWhileItDecaysIsFiltered)
{
    constexpr int kFrames = 300;
    for (BlockPath path : {BlockPath::Plain, BlockPath::Sse2, BlockPath::Avx2}) {
        if (!ombrel::dsp::isSupported(path))
            continue;
        for (int silent : {1000, 60000, 69000, kAtRest})
            for (float zero : {0.0f, -0.0f}) {
                AllpassCascade plain[] = {afterSound(3, silent, zero), afterSound(4, kAtRest, zero)};
                // Taken before the block and compared with the answer after it. By then 69000
                // silent frames have become 69300, and a cascade that was still decaying must
                // still be so.
                const bool rests = restingOutput(plain[0], zero).has_value();
                StereoCascades cascades(plain[0], plain[1]);
                std::vector<float> in(kFrames, zero), out1(kFrames), out2(kFrames);
                const float* inputs[] = {in.data(), in.data()};
                float* outputs[] = {out1.data(), out2.data()};
                const std::atomic<float> gain{0.5f};
                ombrel::dsp::processBlock(path, cascades, ombrel::dsp::GainSource::live(gain), inputs, outputs, kFrames);
                // Advancing the plain cascades by the same 300 frames also makes the states
                // comparable below.
                for (int i = 0; i < kFrames; ++i) {
                    ASSERT_EQ(bitsOf(out1[i]), bitsOf(plain[0].processSample(zero) * 0.5f)) << silent << " " << i;
                    ASSERT_EQ(bitsOf(out2[i]), bitsOf(plain[1].processSample(zero) * 0.5f)) << silent << " " << i;
                }
                EXPECT_TRUE(sameState(cascades.cascade1(), plain[0]));
                EXPECT_EQ(cascades.restsFor(0, zero), rests) << silent << ", " << zero;
                EXPECT_TRUE(cascades.restsFor(1, zero));
            }
    }
}

TEST(RestingBlock, EveryInputScanFindsTheSameSilenceAndNonFiniteSamples)
{
    using Scan = InputScan (*)(const float*, const float*, std::int64_t);
    std::vector<std::pair<const char*, Scan>> scans = {{"plain", ombrel::dsp::plain::scanInput}};
#if defined(OMBREL_X86_KERNELS)
    scans.push_back({"sse2", ombrel::dsp::sse2::scanInput});
    // AVX2 needs a check at run time because the build can contain code that the processor lacks.
    if (ombrel::dsp::isSupported(BlockPath::Avx2))
        scans.push_back({"avx2", ombrel::dsp::avx2::scanInput});
#endif
    const float inf = std::numeric_limits<float>::infinity();
    // A channel of `fill`, with `spoil` at one frame.
    const struct {
        // With 0.0 spoiled by -0.0, a channel of three frames is no silence, but a channel of one
        // frame is just the spoil and counts as negative zero. The value 1.0e-45f rounds to the
        // smallest subnormal, one bit away from zero.
        float fill, spoil;
    } cases[] = {
        {0.0f, 0.0f},  {-0.0f, -0.0f}, {0.0f, -0.0f},          {-0.0f, 0.0f},   {0.0f, 1.0e-45f}, {-0.0f, -1.0e-45f},
        {0.0f, 1.0f},  {0.0f, NAN},    {-0.0f, -inf},          {0.25f, 0.25f},  {0.25f, inf},     {0.25f, -NAN},
        {0.25f, 0.0f}, {1.0e-45f, 0.0f}, {std::numeric_limits<float>::max(), -inf},
    };
    // The plain answer, sample by sample.
    const auto expected = [](const std::vector<float>& x) {
        // Silence needs one bit pattern throughout; a constant 0.25 passes this step but still
        // ends as None below.
        const bool same = std::all_of(x.begin(), x.end(), [&](float s) { return bitsOf(s) == bitsOf(x[0]); });
        return !same ? Silence::None : bitsOf(x[0]) == 0 ? Silence::PositiveZero
                                   : bitsOf(x[0]) == 0x80000000u ? Silence::NegativeZero : Silence::None;
    };
    for (int frames = 1; frames <= 70; ++frames)
        for (const auto& c : cases)
            for (int at : {0, frames / 2, frames - 1})
                for (int channel = 0; channel < 2; ++channel) {
                    // The untouched channel stays silent, with +0.0 in the first and -0.0 in the
                    // second, so a scan that swaps the channels is caught.
                    std::vector<float> x[2] = {std::vector<float>(frames, 0.0f), std::vector<float>(frames, -0.0f)};
                    std::fill(x[channel].begin(), x[channel].end(), c.fill);
                    x[channel][at] = c.spoil;
                    // Every fill is finite, so this also holds for one frame, where the spoil
                    // replaces the fill. The other channel holds only zeros and cannot change the
                    // answer.
                    const bool finite = std::isfinite(c.fill) && std::isfinite(c.spoil);
                    for (const auto& [name, scan] : scans) {
                        const InputScan found = scan(x[0].data(), x[1].data(), frames);
                        ASSERT_EQ(found.silence1, expected(x[0])) << name << ", " << frames << " frames, " << c.fill << " with " << c.spoil << " at " << at;
                        ASSERT_EQ(found.silence2, expected(x[1])) << name << ", " << frames << " frames, " << c.fill << " with " << c.spoil << " at " << at;
                        ASSERT_EQ(found.finite, finite) << name << ", " << frames << " frames, " << c.fill << " with " << c.spoil << " at " << at;
                    }
                }
}
