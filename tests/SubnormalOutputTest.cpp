/*
 * Renders the same decaying noise twice for each supported block path and gain source, once under
 * each output rule. The output of the Defined run, put through subnormalAsZero, is the expectation
 * for the other run. render keeps the cascades beside the samples, so that the final filter states
 * can be compared as well.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "HostFloatingPointMode.h"
#include "SignalFixtures.h"
#include "dsp/StereoBlock.h"

// The output rule of the VST 3, CLAP and LV2 editions, on every frame loop
// this CPU has: a subnormal output float is written as a zero of its sign,
// every other float as defined, and the cascades' state is the definition's.
using ombrel::dsp::AllpassCascade;
using ombrel::dsp::BlockPath;
using ombrel::dsp::GainSource;
using ombrel::dsp::OutputRule;
using ombrel::dsp::StereoCascades;
using ombrel::test::bitsOf;
using ombrel::test::HostMode;
using ombrel::test::isSubnormal;
using ombrel::test::kTestDecaySubnormals;
using ombrel::test::subnormalAsZero;
using ombrel::test::testDecay;

namespace {

struct Render {
    std::vector<float> left, right;
    StereoCascades cascades;
};

// Each source delivers a gain of 1, so the expected samples do not depend on which one is used.
enum class Source { Held, PerFrame, Live };

// testDecay through the path in random blocks, the gain at 1 from the source,
// under a host mode that flushes subnormals and rounds toward zero.
Render render(BlockPath path, Source source, OutputRule rule, unsigned seed)
{
    const std::vector<float> left = testDecay(1), right = testDecay(2);
    const std::vector<float> ones(left.size(), 1.0f);
    const std::atomic<float> live{1.0f};
    Render r{std::vector<float>(left.size()), std::vector<float>(left.size()), {}};
    std::mt19937 random(seed);
    const std::uint64_t saved = HostMode::get();
    // Set after the inputs are made and put back before returning, so only the processing runs in
    // this mode. If it reached the arithmetic, subnormals would vanish under both rules.
    HostMode::set(HostMode::standard | HostMode::flushToZero | HostMode::denormalsAreZero | HostMode::towardZero);
    for (std::size_t start = 0; start < left.size();) {
        // Block lengths run from 1 to 1500, cut to what is left, so the loop ends exactly at the
        // last frame.
        const std::size_t frames = std::min<std::size_t>(1 + random() % 1500, left.size() - start);
        const float* in[] = {left.data() + start, right.data() + start};
        float* out[] = {r.left.data() + start, r.right.data() + start};
        // Only the per-frame gains are tied to a position and must advance with start.
        const GainSource gain = source == Source::Held       ? GainSource::held(1.0f)
                                : source == Source::PerFrame ? GainSource::perFrame(ones.data() + start)
                                                             : GainSource::live(live);
        ombrel::dsp::processBlock(path, r.cascades, gain, in, out, static_cast<std::int32_t>(frames), rule);
        start += frames;
    }
    HostMode::set(saved);
    return r;
}

// Compares the bytes of the states, so zeros of different sign count as different.
bool sameState(const AllpassCascade& a, const AllpassCascade& b)
{
    return std::memcmp(a.state().data(), b.state().data(), sizeof(AllpassCascade::State)) == 0;
}

}  // namespace

TEST(SubnormalOutput, IsWrittenAsAZeroOfItsSignOnEveryPathAndLeavesTheStateAsDefined)
{
    for (const BlockPath path : {BlockPath::Plain, BlockPath::Sse2, BlockPath::Avx2, BlockPath::Avx512}) {
        if (!ombrel::dsp::isSupported(path))
            continue;
        for (const Source source : {Source::Held, Source::PerFrame, Source::Live}) {
            SCOPED_TRACE(std::string(ombrel::dsp::nameOf(path)) + ", source " + std::to_string(int(source)));
            // The two seeds split the signal differently, so the comparison also relies on block
            // boundaries having no effect.
            const Render defined = render(path, source, OutputRule::Defined, 1);
            const Render zeroed = render(path, source, OutputRule::SubnormalAsZero, 2);
            std::size_t subnormal = 0;
            for (std::size_t i = 0; i < defined.left.size(); ++i) {
                subnormal += isSubnormal(defined.left[i]) + isSubnormal(defined.right[i]);
                ASSERT_EQ(bitsOf(zeroed.left[i]), bitsOf(subnormalAsZero(defined.left[i]))) << "channel 1, frame " << i;
                ASSERT_EQ(bitsOf(zeroed.right[i]), bitsOf(subnormalAsZero(defined.right[i])))
                    << "channel 2, frame " << i;
            }
            // Without this count the test could pass on a signal that never produced a subnormal.
            EXPECT_EQ(subnormal, kTestDecaySubnormals);
            // Zeroing must touch the written sample only; fed back into the filter, it would
            // change these states.
            EXPECT_TRUE(sameState(zeroed.cascades.cascade1(), defined.cascades.cascade1()));
            EXPECT_TRUE(sameState(zeroed.cascades.cascade2(), defined.cascades.cascade2()));
        }
    }
}
