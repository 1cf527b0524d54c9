// The one reading of a decibel text (effect::levelOfDecibelText), which the
// VST 3 and CLAP editions share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "HostFloatingPointMode.h"
#include "dsp/Bits.h"
#include "effect/DecibelReading.h"
#include "effect/DecibelText.h"

using ombrel::effect::decibelsOf;
using ombrel::effect::levelOfDecibelText;
using ombrel::test::HostMode;

namespace {

const float kBelowOne = std::nextafter(1.0f, 0.0f);
const float kSmallest = std::numeric_limits<float>::denorm_min();

std::string textOf(float level)
{
    char text[9];
    ombrel::effect::dB2string(level, text);
    return text;
}

std::uint32_t bitsOf(std::optional<float> level)
{
    return level ? ombrel::bitCast<std::uint32_t>(*level) : 0xFFFFFFFFu;
}

}  // namespace

TEST(DecibelReading, KnownTextsAndRefusals)
{
    const struct {
        const char* text;
        std::optional<float> level;
    } cases[] = {
        {"0.000000", 1.0f},
        {"0", 1.0f},
        {" 0.000000 dB ", 1.0f},
        {"-oo", 0.0f},
        {"-oo dB", 0.0f},
        {"  -oo  dB ", 0.0f},
        // A zero with a minus sign is below 0 dB: the text of the levels
        // just below 1.
        {"-0.00000", kBelowOne},
        {"-0", kBelowOne},
        // The largest level with each text.
        {"-6.02060", 0.5f},
        {"-6.02060dB", 0.5f},
        {"-20.0000 dB", 0.1f},
        {"-897.069", kSmallest},
        // Below every level but zero.
        {"-900", 0.0f},
        {"-1000 dB", 0.0f},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"dB", std::nullopt},
        {"loud", std::nullopt},
        {"-6.0 dBx", std::nullopt},
        {"-6.0 dB dB", std::nullopt},
        {"+6 dB", std::nullopt},
        {"6", std::nullopt},
        {"0.5 dB", std::nullopt},
        {"0.0000001", std::nullopt},
        {"-inf", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"+oo", std::nullopt},
        {"-1e3", std::nullopt},
        {"1e999", std::nullopt},
        {"0x10", std::nullopt},
        {"--6", std::nullopt},
        {"- 6", std::nullopt},
        {"-6,02060", std::nullopt},
        {"-6.02060\t", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitsOf(levelOfDecibelText(c.text)), bitsOf(c.level)) << '"' << c.text << '"';
}

// Each text dB2string writes for a level from 0 to 1 reads back as the
// largest level with that very text: levels spread over all bit patterns,
// the subnormals included. (Checked once for every level from 0 to 1: their
// 2,626,961 texts.)
TEST(DecibelReading, EveryTextReadsBackAsTheLargestLevelWithIt)
{
    std::vector<float> levels = {0.0f, 1.0f, kBelowOne, 0.5f, 0.1f, kSmallest, 2 * kSmallest,
                                 std::numeric_limits<float>::min()};
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> bits(0, ombrel::bitCast<std::uint32_t>(1.0f));
    for (int i = 0; i < 10000; ++i)
        levels.push_back(ombrel::bitCast<float>(bits(random)));
    int failures = 0;
    for (float level : levels) {
        const std::string text = textOf(level);
        const std::optional<float> read = levelOfDecibelText(text);
        const bool largest = read && textOf(*read) == text &&
                             (*read == 1.0f || textOf(std::nextafter(*read, 2.0f)) != text);
        if (!largest && ++failures <= 10)
            ADD_FAILURE() << "level " << level << ": \"" << text << "\" reads as "
                          << (read ? std::to_string(*read) + ", \"" + textOf(*read) + "\"" : "nothing");
    }
    EXPECT_EQ(failures, 0);
}

// A number typed by hand is the largest level whose decibels do not exceed
// it.
TEST(DecibelReading, TypedNumbersGiveTheLargestLevelAtOrBelowThem)
{
    const struct {
        const char* text;
        double decibels;
    } cases[] = {
        {"-6", -6.0},        {"-6.5 dB", -6.5},    {"-0.5", -0.5},        {"-3.01", -3.01},
        {"-100", -100.0},    {"-6.000000", -6.0},  {"-0.0000001", -1e-7}, {"-123.456789", -123.456789},
        {"-800", -800.0},  // a subnormal level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<float> level = levelOfDecibelText(c.text);
        ASSERT_TRUE(level);
        ASSERT_GT(*level, 0.0f);
        ASSERT_LT(*level, 1.0f);
        EXPECT_LE(decibelsOf(*level), c.decibels);
        EXPECT_GT(decibelsOf(std::nextafter(*level, 2.0f)), c.decibels);
    }
}

// Under the host's modes (flush-to-zero and denormals-are-zero would turn a
// subnormal level into zero, other roundings move the number read) the
// readings stay the same, and the host's mode comes back.
TEST(DecibelReading, HostFloatingPointModeChangesNoReading)
{
    const char* texts[] = {"-6.02060", "-10.4575", "-800", "-897.069", "-0.00000", "-123.456789", "-oo"};
    std::vector<std::uint32_t> expected;
    for (const char* text : texts)
        expected.push_back(bitsOf(levelOfDecibelText(text)));
    const std::uint64_t saved = HostMode::get();
    for (std::uint64_t extra : {HostMode::flushToZero, HostMode::denormalsAreZero, HostMode::towardZero,
                                HostMode::upward,
                                HostMode::flushToZero | HostMode::denormalsAreZero | HostMode::towardZero}) {
        SCOPED_TRACE(extra);
        const std::uint64_t hostMode = HostMode::standard | extra;
        HostMode::set(hostMode);
#if defined(_WIN32)
        using ombrel::test::HostX87Mode;
        const std::uint16_t savedX87 = HostX87Mode::get();
        HostX87Mode::set(HostX87Mode::singlePrecisionTowardZero);
#endif
        std::vector<std::uint32_t> seen;
        for (const char* text : texts)
            seen.push_back(bitsOf(levelOfDecibelText(text)));
        const std::uint64_t after = HostMode::get();
#if defined(_WIN32)
        const std::uint16_t afterX87 = HostX87Mode::get();
        HostX87Mode::set(savedX87);
        EXPECT_EQ(afterX87, HostX87Mode::singlePrecisionTowardZero);
#endif
        HostMode::set(saved);
        EXPECT_EQ(after & ~HostMode::stickyFlags, hostMode);
        EXPECT_EQ(seen, expected);
    }
}
