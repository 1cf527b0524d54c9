// The CLAP edition's audio-thread entries allocate nothing and lock nothing:
// counted by AllocationSpy on the thread that calls them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "AllocationSpy.h"
#include "hosts/clap/EventList.h"
#include "hosts/clap/HostRecord.h"
#include "hosts/clap/PluginInstance.h"
#include "hosts/clap/PluginModule.h"

using ombrel::test::add;
using ombrel::test::Calls;
using ombrel::test::callsOf;

namespace {

constexpr std::int32_t kMaxFrames = 4096;

// Values as a host may send them: inside 0 to 1, outside it, and NaN.
double anyValue(std::mt19937& random)
{
    if (random() % 8 == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return std::uniform_real_distribution<double>(-0.5, 1.5)(random);
}

}  // namespace

// Process with value events inside the blocks, flush, reset, start and stop,
// and the parameter's value, from an instance's very first block on, in
// place and not, on sound, silence and non-finite samples.
TEST(ClapRealTime, AudioThreadEntriesNeitherAllocateNorLock)
{
    ombrel::hosts::clap::PluginModule module(OMBREL_CLAP_MODULE_PATH);
    ASSERT_TRUE(module.ready()) << module.error();
    ombrel::hosts::clap::HostRecord host;
    ombrel::hosts::clap::PluginInstance plugin(module, host);
    ASSERT_TRUE(plugin.ready());
    ASSERT_TRUE(plugin.activate(48000.0, 1, kMaxFrames));
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(kMaxFrames, 0.0f);
        out[c].assign(kMaxFrames, 0.0f);
    }
    ombrel::hosts::clap::EventList events;
    const char* const names[] = {"start_processing", "process", "flush", "get_value", "reset", "stop_processing"};
    std::array<Calls, std::size(names)> calls{};
    std::mt19937 random(20270101);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    for (int block = 0; block < 3000; ++block) {
        const auto frames = static_cast<std::int32_t>(block % 50 == 0 ? kMaxFrames : 1 + random() % 1024);
        for (int c = 0; c < 2; ++c) {
            for (std::int32_t i = 0; i < frames; ++i)
                in[c][static_cast<std::size_t>(i)] = block % 3 == 0 ? 0.0f : level(random);
            if (block % 5 == 0)
                in[c][random() % static_cast<unsigned>(frames)] = std::numeric_limits<float>::quiet_NaN();
        }
        events.clear();
        for (unsigned e = random() % 4, time = 0; e > 0; --e) {
            time += random() % static_cast<unsigned>(frames);
            events.addValue(time, anyValue(random));
        }
        const bool inPlace = random() % 2;
        const float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {inPlace ? in[0].data() : out[0].data(), inPlace ? in[1].data() : out[1].data()};
        if (block % 100 == 0)
            add(calls[0], callsOf([&] { plugin.startProcessing(); }));
        add(calls[1], callsOf([&] { plugin.process(inputs, outputs, static_cast<std::uint32_t>(frames), events); }));
        add(calls[2], callsOf([&] { plugin.flush(events); }));
        add(calls[3], callsOf([&] { plugin.value(); }));
        if (block % 100 == 99) {
            add(calls[4], callsOf([&] { plugin.reset(); }));
            add(calls[5], callsOf([&] { plugin.stopProcessing(); }));
        }
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].allocations, 0) << names[i];
        EXPECT_EQ(calls[i].frees, 0) << names[i];
        EXPECT_EQ(calls[i].locks, 0) << names[i];
    }
}
