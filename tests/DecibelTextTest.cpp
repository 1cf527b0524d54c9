/*
 * Checks the text that dB2string and float2string write, both against fixed tables and against a
 * second calculation built from std::log10 and snprintf. Levels go through displayOf, which also
 * guards the buffer, and the random test compares its result with describedText. The last test
 * takes its expected texts before it changes the floating-point mode, then repeats the same calls
 * under that mode and puts the saved one back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "HostFloatingPointMode.h"
#include "dsp/Bits.h"
#include "effect/DecibelText.h"

using ombrel::effect::dB2string;
using ombrel::effect::float2string;
using ombrel::test::HostMode;

namespace {

// A filler that occurs in none of the expected texts, so an overwritten guard byte shows.
constexpr char kUntouched = '\x5A';

// Runs dB2string into a guarded buffer and checks that nothing was written
// after the terminator.
std::string displayOf(float level)
{
    char buffer[32];
    std::memset(buffer, kUntouched, sizeof buffer);
    dB2string(level, buffer);
    // The bounded search stops at the buffer's end if no terminator was written; the length is
    // then 32 and fails the next check.
    const std::size_t length = strnlen(buffer, sizeof buffer);
    EXPECT_LE(length, 8u);
    for (std::size_t i = length + 1; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], kUntouched) << "byte " << i << " after \"" << buffer << "\"";
    return std::string(buffer, length);
}

// The same text from its description: sign, the digits of floor(|v|), '.',
// and floor(frac(|v|) * 10^n) written with exactly n digits.
std::string describedText(float level)
{
    // Both roundings to float decide digits, because the text is cut, not rounded. 0.1f lies just
    // above 0.1: kept in double, its -19.9999999 would be cut to "-19.9999", while the float
    // logarithm is exactly -1 and gives "-20.0000".
    const float logarithm = static_cast<float>(std::log10(static_cast<double>(level)));
    const double v = static_cast<float>(logarithm * 20.0);
    const double magnitude = std::fabs(v);
    char integerDigits[16];
    std::snprintf(integerDigits, sizeof integerDigits, "%.0f", std::floor(magnitude));
    std::string text(v < 0 ? "-" : "");
    text.append(integerDigits).push_back('.');
    // Sign and point count towards the eight characters: "-6." leaves 5 places, "770." leaves 4.
    const int places = 8 - static_cast<int>(text.size());
    if (places <= 0)
        return text;
    char fractionDigits[16];
    const double scaled = std::fmod(magnitude, 1.0) * std::pow(10.0, places);
    // Zero padding keeps the fraction's leading zeros: for 0.5f, floor gives 2060, written in 5
    // places as "02060".
    std::snprintf(fractionDigits, sizeof fractionDigits, "%0*.0f", places, std::floor(scaled));
    return text + fractionDigits;
}

}  // namespace

TEST(DecibelText, KnownLevels)
{
    const struct {
        float level;
        const char* text;
    } cases[] = {
        {1.0f, "0.000000"},
        {0.5f, "-6.02060"},
        {0.1f, "-20.0000"},
        {std::nextafter(1.0f, 0.0f), "-0.00000"},
        {std::numeric_limits<float>::denorm_min(), "-897.069"},
        {std::numeric_limits<float>::max(), "770.6368"},
        {1.5f, "3.521825"},
        {2.0f, "6.020600"},
        {10.0f, "20.00000"},
        {1.0e-3f, "-60.0000"},
        {1.0e-6f, "-120.000"},
        // The only levels whose text a logarithm one ulp off either way
        // would change (to 35.92315, 403.7395, 423.7395).
        {ombrel::bitCast<float>(0x427A28E9u), "35.92314"},
        {ombrel::bitCast<float>(0x610567E4u), "403.7394"},
        {ombrel::bitCast<float>(0x62A6C1DDu), "423.7394"},
        {0.0f, "-oo"},
        {-0.0f, "-oo"},
        {-0.5f, "-oo"},
        {-std::numeric_limits<float>::infinity(), "-oo"},
        {std::numeric_limits<float>::infinity(), "+oo"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {-std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayOf(c.level), c.text) << "level " << c.level;
}

TEST(DecibelText, RandomLevelsMatchTheDescribedLayout)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits(1, 0x7F7FFFFF);  // every positive finite
    // Even bit patterns rarely land near full level: 0.5 to 1 holds about one in 255 of them, but
    // half of this range. It can also yield 0, which has no finite logarithm and is skipped below.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 200000; ++i) {
        const float level = i % 2 ? ombrel::bitCast<float>(bits(random)) : unit(random);
        if (level <= 0.0f)
            continue;
        const std::string text = displayOf(level);
        ASSERT_EQ(text.size(), 8u) << level;
        ASSERT_EQ(text, describedText(level)) << "level " << level;
    }
}

TEST(DecibelText, Float2stringLayoutsAndBoundaries)
{
    // A negative zero loses its sign, and seven characters before the point leave no room for a
    // fraction.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0.000000"},     {-0.0f, "0.000000"},   {9.999999f, "9.999999"},
        {10.0f, "10.00000"},    {-10.0f, "-10.0000"},  {-999.5f, "-999.500"},
        {123.4567f, "123.4567"}, {1234567.0f, "1234567."}, {-123456.0f, "-123456."},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::memset(buffer, kUntouched, sizeof buffer);
        float2string(c.value, buffer);
        EXPECT_STREQ(buffer, c.text) << c.value;
        EXPECT_EQ(buffer[strlen(buffer) + 1], kUntouched);
    }
}

TEST(DecibelText, HostFloatingPointModeDoesNotChangeTheText)
{
    // The subnormal level is the sensitive one: read as zero, it would give "-oo" instead of
    // "-897.069".
    const float levels[] = {std::numeric_limits<float>::denorm_min(), 0.5f, 0.3f, 1.5f, 1e-30f};
    std::string expected[std::size(levels)];
    for (std::size_t i = 0; i < std::size(levels); ++i)
        expected[i] = displayOf(levels[i]);
    const std::uint64_t saved = HostMode::get();
    const std::uint64_t hostMode = HostMode::standard | HostMode::flushToZero |
                                   HostMode::denormalsAreZero | HostMode::towardZero;
    HostMode::set(hostMode);
#if defined(_WIN32)
    using ombrel::test::HostX87Mode;
    // The x87 unit has a control word of its own, so it is saved, set and checked separately.
    const std::uint16_t savedX87 = HostX87Mode::get();
    HostX87Mode::set(HostX87Mode::singlePrecisionTowardZero);
#endif
    std::string seen[std::size(levels)];
    for (std::size_t i = 0; i < std::size(levels); ++i)
        seen[i] = displayOf(levels[i]);
    // Read before the restore, which would hide a mode that the calls had changed.
    const std::uint64_t after = HostMode::get();
#if defined(_WIN32)
    const std::uint16_t afterX87 = HostX87Mode::get();
    HostX87Mode::set(savedX87);
    EXPECT_EQ(afterX87, HostX87Mode::singlePrecisionTowardZero);
#endif
    HostMode::set(saved);
    // Arithmetic may raise the sticky flags, so they are left out of the comparison.
    EXPECT_EQ(after & ~HostMode::stickyFlags, hostMode);
    for (std::size_t i = 0; i < std::size(levels); ++i)
        EXPECT_EQ(seen[i], expected[i]);
}
