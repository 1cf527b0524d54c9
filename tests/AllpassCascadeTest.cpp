/*
 * Checks the allpass cascade down to the bits of its output and state. One group of tests compares
 * it with a second formulation of the same recurrence and with hand-derived first samples; another
 * checks long-run behaviour for constant, alternating and sine input. The last two put non-finite
 * values into the input or the state and require the cascade to go on exactly like a newly made
 * one. Most comparisons use bit patterns because == would accept a zero of the wrong sign and
 * would fail on equal NaNs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "SignalFixtures.h"
#include "dsp/AllpassCascade.h"
#include "dsp/Bits.h"

using ombrel::dsp::AllpassCascade;

namespace {

// The cascade written the other way the definition allows: the whole line of
// 16 values shifted down by one, then each section's w written into place.
class LineShiftReference {
public:
    float process(double x)
    {
        // The grouping of the operations in this loop matters: floating-point addition isn't
        // associative, so rearranging the terms could change the last bit and fail the comparison.
        double v = x * AllpassCascade::K;
        double w[8];
        for (int k = 0; k < 8; ++k) {
            // Each section owns two neighbouring places, the older value p first and the newer q
            // second.
            const double p = line[2 * k], q = line[2 * k + 1];
            w[k] = (v - AllpassCascade::a2 * p) - AllpassCascade::a1 * q;
            v = AllpassCascade::b0 * w[k] + (AllpassCascade::b2 * p - AllpassCascade::b1 * q);
        }
        // Ascending order moves each value before it is overwritten. Place 2k receives the
        // section's former q, which is right; place 2k + 1 receives the next section's p, which is
        // wrong until the loop below puts w[k] there.
        for (int i = 0; i < 15; ++i)
            line[i] = line[i + 1];
        for (int k = 0; k < 8; ++k)
            line[2 * k + 1] = w[k];
        return static_cast<float>(v);
    }
    double line[16] = {};
};

std::uint64_t bitsOf(double x) { return ombrel::bitCast<std::uint64_t>(x); }

}  // namespace

TEST(AllpassCascade, ConstantsHoldTheirExactBitPatterns)
{
    EXPECT_EQ(bitsOf(AllpassCascade::K), 0x3FE7419821313A6Full);
    EXPECT_EQ(bitsOf(AllpassCascade::a2), 0x3FED7F38A7B79985ull);
    EXPECT_EQ(bitsOf(AllpassCascade::a1), 0xBFFEBC6A43BCAF52ull);
    EXPECT_EQ(bitsOf(AllpassCascade::b2), 0x3FF0A6B7037BF868ull);
    EXPECT_EQ(bitsOf(AllpassCascade::b1), 0x3FFFFCACA3EC5535ull);
    EXPECT_EQ(bitsOf(AllpassCascade::b0), 0x3FEEB291F9080F35ull);
}

TEST(AllpassCascade, ImpulseResponseStartsWithKTimesB0EightTimes)
{
    // From rest p and q are zero, so each section reduces to v = b0 * v. Multiplying in the same
    // order as the cascade gives the same rounding at each step, which a power function might not.
    volatile double b0 = AllpassCascade::b0;  // keep the products at run time
    double expected = AllpassCascade::K;
    for (int k = 0; k < 8; ++k)
        expected = b0 * expected;

    AllpassCascade cascade;
    const float first = cascade.processSample(1.0);
    EXPECT_EQ(ombrel::bitCast<std::uint32_t>(first),
              ombrel::bitCast<std::uint32_t>(static_cast<float>(expected)));
    EXPECT_NEAR(first, 0.521, 0.001);
    EXPECT_NEAR(cascade.processSample(0.0), -0.680, 0.001);
    EXPECT_NEAR(cascade.processSample(0.0), -0.238, 0.001);
}

TEST(AllpassCascade, StateAndOutputMatchTheLineShiftFormulationBitForBit)
{
    AllpassCascade cascade;
    LineShiftReference reference;
    // The values mix ordinary levels with a tiny and a huge one, so that rounding and cancellation
    // differ widely between steps; the closing zeros let the state ring on without input.
    const double inputs[] = {1.0, -0.5, 0.25, 0.0, 3.0e-39, -1.0e30, 0.125, 0.0, 0.0};
    for (double x : inputs) {
        EXPECT_EQ(ombrel::bitCast<std::uint32_t>(cascade.processSample(x)),
                  ombrel::bitCast<std::uint32_t>(reference.process(x)));
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(bitsOf(cascade.state()[i]), bitsOf(reference.line[i])) << "position " << i;
    }
    // After the first input only the newer values hold it; the second
    // input moves it into the older values.
    AllpassCascade fresh;
    fresh.processSample(1.0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(fresh.state()[2 * k], 0.0);
        EXPECT_NE(fresh.state()[2 * k + 1], 0.0);
    }
}

TEST(AllpassCascade, ZerosIntoAFreshCascadeStayZero)
{
    AllpassCascade cascade;
    // Bits of 0 mean positive zero, so a negative zero from one of the subtractions would fail
    // here.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ombrel::bitCast<std::uint32_t>(cascade.processSample(0.0)), 0u);
    for (double s : cascade.state())
        EXPECT_EQ(bitsOf(s), 0u);
}

TEST(AllpassCascade, StepResponseUndershootsThenSettlesToExactlyOne)
{
    AllpassCascade cascade;
    float lowest = 1.0f, last = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        last = cascade.processSample(1.0);
        lowest = std::min(lowest, last);
    }
    // A step response is the running sum of the impulse response: 0.521 - 0.680 - 0.238 gives
    // about -0.397 at the third sample already.
    EXPECT_NEAR(lowest, -0.396, 0.001);
    EXPECT_EQ(last, 1.0f);
}

TEST(AllpassCascade, NyquistToneSettlesToTheSameSigns)
{
    AllpassCascade cascade;
    float y = 0.0f;
    for (int i = 0; i < 20000; ++i)
        y = cascade.processSample(i % 2 ? -1.0 : 1.0);
    // The last index, 19999, is odd, so the last input was -1. Equal signs mean a gain of +1 at
    // half the sampling rate, not -1.
    EXPECT_NEAR(y, -1.0f, 1e-6);
    EXPECT_NEAR(cascade.processSample(1.0), 1.0f, 1e-6);
}

TEST(AllpassCascade, Steady200HzSineLeavesInPhase)
{
    AllpassCascade cascade;
    double worst = 0.0;
    for (int n = 0; n < 44100; ++n) {
        const float x = static_cast<float>(std::sin(2.0 * std::numbers::pi * 200.0 * n / 44100.0));
        const float y = cascade.processSample(x);
        // The first 30001 samples are left out because the start of the sine excites a transient
        // that must die away first. After that, even a small phase shift would show as a
        // difference near the zero crossings.
        if (n > 30000)
            worst = std::max(worst, std::fabs(static_cast<double>(y) - x));
    }
    EXPECT_LT(worst, 1e-5);
}

TEST(AllpassCascade, ANonFiniteSampleComesOutAsItIsAndTheCascadeThenStartsAgainFromRest)
{
    const std::vector<float> sound = ombrel::test::testSignal(300, 3), after = ombrel::test::testSignal(3000, 4);
    for (std::uint32_t bad : ombrel::test::kNonFiniteBits) {
        AllpassCascade hit;
        for (float x : sound)
            hit.processSample(x);
        const float y = hit.processSample(ombrel::test::floatOf(bad));
        EXPECT_EQ(ombrel::test::bitsOf(y), ombrel::test::nonFiniteOutputBits(bad, 1.0f)) << std::hex << bad;
        // The bad sample leaves the state non-finite; the restart happens only when the next
        // sample arrives.
        EXPECT_FALSE(hit.hasFiniteState());
        AllpassCascade fresh;
        for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(ombrel::test::bitsOf(hit.processSample(after[i])),
                      ombrel::test::bitsOf(fresh.processSample(after[i])))
                << std::hex << bad << std::dec << ", sample " << i;
        EXPECT_EQ(hit.state(), fresh.state());
    }
}

TEST(AllpassCascade, AnyNonFiniteStateValueRestartsTheCascadeBeforeItFilters)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()};
    for (int position = 0; position < 16; ++position)
        for (double value : values) {
            AllpassCascade cascade;
            // The warm-up fills the other places with sound. Replacing just the bad value would
            // leave them in the output, so only a full restart can match the fresh cascade.
            for (int i = 0; i < 50; ++i)
                cascade.processSample(0.1 * i);
            cascade.state()[position] = value;
            AllpassCascade fresh;
            EXPECT_EQ(ombrel::bitCast<std::uint32_t>(cascade.processSample(0.5)),
                      ombrel::bitCast<std::uint32_t>(fresh.processSample(0.5)))
                << "position " << position << ", " << value;
            EXPECT_EQ(cascade.state(), fresh.state()) << "position " << position;
        }
}
