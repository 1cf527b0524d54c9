// The LV2 edition's audio-class entries (connect_port and run) allocate
// nothing and lock nothing: counted by AllocationSpy on the thread that
// calls them, through the editions' host side.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "AllocationSpy.h"
#include "hosts/editions/Edition.h"

using ombrel::test::add;
using ombrel::test::Calls;
using ombrel::test::callsOf;

// From an instance's very first run on: random runs of every length up to
// twice the longest a host had in mind, and runs of 0 frames, in place and
// not, on sound, silence and non-finite samples, with gains inside 0 to 1,
// outside it and NaN.
TEST(Lv2RealTime, ConnectingAndRunningNeitherAllocateNorLock)
{
    auto edition = ombrel::hosts::editions::lv2Edition(OMBREL_LV2_MODULE_PATH, OMBREL_LV2_BUNDLE "/");
    ASSERT_EQ(edition->error(), "");
    auto plugin = edition->instance();
    ASSERT_NE(plugin, nullptr);
    constexpr std::uint32_t kLongest = 2 * 4096;
    ASSERT_TRUE(plugin->activate(48000.0, kLongest / 2));
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(kLongest, 0.0f);
        out[c].assign(kLongest, 0.0f);
    }
    std::mt19937 random(20270103);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    Calls calls;
    for (int run = 0; run < 3000; ++run) {
        const std::uint32_t frames = run % 50 == 0 ? kLongest : run % 50 == 1 ? 0 : 1 + random() % 1024;
        for (int c = 0; c < 2 && frames > 0; ++c) {
            for (std::uint32_t i = 0; i < frames; ++i)
                in[c][i] = run % 3 == 0 ? 0.0f : level(random);
            if (run % 5 == 0)
                in[c][random() % frames] = std::numeric_limits<float>::quiet_NaN();
        }
        const double gain = run % 8 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                         : std::uniform_real_distribution<double>(-0.5, 1.5)(random);
        const bool inPlace = random() % 2;
        const float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {inPlace ? in[0].data() : out[0].data(), inPlace ? in[1].data() : out[1].data()};
        add(calls, callsOf([&] { plugin->process(inputs, outputs, frames, gain); }));
    }
    EXPECT_EQ(calls.allocations, 0);
    EXPECT_EQ(calls.frees, 0);
    EXPECT_EQ(calls.locks, 0);
}
