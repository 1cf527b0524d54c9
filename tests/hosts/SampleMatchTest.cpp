/*
 * Runs tables of expected and actual sample pairs through the two comparison functions, which look
 * at bits rather than float equality. The rules differ on sign: matchSample takes +0.0 for a
 * subnormal of either sign, subnormalAsZero only the zero that keeps it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SampleMatch.h"

namespace {

using ombrel::hosttest::matchSample;
using ombrel::hosttest::SampleMatch;

// Bits 0x00800000: the exponent field is 1, so this borders the subnormals without being one.
constexpr float kSmallestNormal = std::numeric_limits<float>::min();
// 1000 steps of 2^-149, bits 0x000003E8: zero exponent field, nonzero fraction.
constexpr float kSubnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;

TEST(SampleMatch, AcceptsOnlyTheTwoFlushesToPositiveZero)
{
    struct Case {
        float expected, actual;
        SampleMatch match;
    };
    // NaN never equals itself under ==, so its identical row holds only while bits are compared.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.25f, 0.25f, SampleMatch::identical},
        {-0.0f, -0.0f, SampleMatch::identical},
        {nan, nan, SampleMatch::identical},
        {kSubnormal, +0.0f, SampleMatch::flushedSubnormal},
        {-kSubnormal, +0.0f, SampleMatch::flushedSubnormal},
        {-0.0f, +0.0f, SampleMatch::flushedNegativeZero},
        // Every other change is a difference, however small.
        {kSubnormal, -0.0f, SampleMatch::different},
        {-kSubnormal, -0.0f, SampleMatch::different},
        {kSmallestNormal, +0.0f, SampleMatch::different},
        {+0.0f, -0.0f, SampleMatch::different},
        {+0.0f, kSubnormal, SampleMatch::different},
        {0.25f, std::nextafter(0.25f, 1.0f), SampleMatch::different},
        {kSubnormal, kSubnormal * 2.0f, SampleMatch::different},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchSample(c.expected, c.actual), c.match)
            << "expected " << c.expected << ", actual " << c.actual;
}

TEST(SampleMatch, SubnormalAsZeroOfItsSignOnly)
{
    struct Case {
        float expected, actual;
        bool accepted;
    };
    // For -kSubnormal, 0x800003E8 & 0x80000000 leaves 0x80000000, which is -0.0. An unchanged
    // subnormal gives false, so callers need matchSample for equality.
    const Case cases[] = {
        {kSubnormal, +0.0f, true},
        {-kSubnormal, -0.0f, true},
        {-kSubnormal, +0.0f, false},
        {kSubnormal, -0.0f, false},
        {kSubnormal, kSubnormal, false},
        {kSmallestNormal, +0.0f, false},
        {-0.0f, +0.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ombrel::hosttest::subnormalAsZero(c.expected, c.actual), c.accepted)
            << "expected " << c.expected << ", actual " << c.actual;
}

}  // namespace
