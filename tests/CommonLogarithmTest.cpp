#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/Bits.h"
#include "effect/CommonLogarithm.h"

using ombrel::effect::commonLogarithm;

namespace {

std::uint64_t bitsOf(double x) { return ombrel::bitCast<std::uint64_t>(x); }

// True if `ours` is the double nearest to the wider reference value, or the
// reference lies too near the midpoint between two doubles to tell.
::testing::AssertionResult isNearestDouble(double x, double ours, long double reference)
{
    const double nearest = static_cast<double>(reference);
    if (bitsOf(ours) == bitsOf(nearest))
        return ::testing::AssertionSuccess();
    const long double midpoint = (static_cast<long double>(ours) + nearest) / 2;
    const long double ulp = std::fabs(static_cast<long double>(ours) - nearest);
    if (std::fabs(reference - midpoint) < ulp * 0x1p-9L)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "log10(" << x << ") gave " << ours
                                         << ", nearest is " << nearest;
}

}  // namespace

TEST(CommonLogarithm, ExactPowersOfTenAndSpecialValues)
{
    double power = 1.0;
    for (int k = 0; k <= 22; ++k, power *= 10.0)  // 10^k is exact in double up to 10^22
        EXPECT_EQ(bitsOf(commonLogarithm(power)), bitsOf(static_cast<double>(k))) << k;
    EXPECT_EQ(commonLogarithm(0.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(commonLogarithm(-0.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(commonLogarithm(std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(commonLogarithm(-1.0)));
    EXPECT_TRUE(std::isnan(commonLogarithm(-std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(commonLogarithm(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(commonLogarithm(std::numeric_limits<double>::denorm_min()), -0x1.434e6420f4374p+8);  // -323.306...
}

TEST(CommonLogarithm, IsTheNearestDoubleOverTheFloatLevelsAndBeyond)
{
    if (LDBL_MANT_DIG < 64)
        GTEST_SKIP() << "no long double wider than double here to compare with";
    // Every 4099th positive float: all binades, near-1 levels included.
    for (std::uint32_t bits = 1; bits < 0x7F800000; bits += 4099) {
        const double x = ombrel::bitCast<float>(bits);
        ASSERT_TRUE(isNearestDouble(x, commonLogarithm(x), std::log10(static_cast<long double>(x))));
    }
    // Doubles near 1 (where the result is tiny), at the reduction boundary
    // sqrt(2), and double subnormals.
    const double starts[] = {1.0, 0x1.6a09e667f3bcdp+0, 0x1p-1060};
    for (double start : starts) {
        double up = start, down = start;
        for (int i = 0; i < 2000; ++i) {
            up = std::nextafter(up, 2.0);
            down = std::nextafter(down, 0.0);
            ASSERT_TRUE(isNearestDouble(up, commonLogarithm(up), std::log10(static_cast<long double>(up))));
            ASSERT_TRUE(isNearestDouble(down, commonLogarithm(down), std::log10(static_cast<long double>(down))));
        }
    }
}
