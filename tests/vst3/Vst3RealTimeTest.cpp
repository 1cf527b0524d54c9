// The VST 3 edition's audio entries (process, setActive, setProcessing) and
// its parameter and state entries allocate nothing and lock nothing: counted
// by AllocationSpy on the thread that calls them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AllocationSpy.h"
#include "formats/vst3/PluginIdentity.h"
#include "hosts/vst3/MemoryStream.h"
#include "hosts/vst3/PluginInstance.h"
#include "hosts/vst3/PluginModule.h"

using namespace ombrel::vst3;
using ombrel::hosts::vst3::PluginInstance;
using ombrel::hosts::vst3::MemoryStream;
using ombrel::hosts::vst3::PluginModule;
using ombrel::test::add;
using ombrel::test::Calls;
using ombrel::test::callsOf;

namespace {

using Point = PluginInstance::Point;
// The channel buffers in the second test hold this many frames, so no block drawn there may be
// longer.
constexpr std::int32_t kMaxFrames = 4096;

}  // namespace

// The counters see the module's own calls: making an instance allocates it.
TEST(Vst3RealTime, CountersSeeTheModulesAllocations)
{
    PluginModule module(OMBREL_VST3_MODULE_PATH);
    ASSERT_NE(module.factory(), nullptr) << module.error();
    void* object = nullptr;
    const Calls made = callsOf([&] {
        // Only the factory call sits inside the counted lambda, so loading the module does not add
        // to the count.
        module.factory()->createInstance(kAllpassClassId.bytes, IComponent::iid.bytes, &object);
    });
    ASSERT_NE(object, nullptr);
    // Without this proof, the zeros expected in the next test could just mean that the spy is
    // blind to calls made inside the module. A lower bound is enough, as the exact number may
    // change with the class.
    EXPECT_GE(made.allocations, 1);
    const Calls released = callsOf([&] { static_cast<IComponent*>(object)->release(); });
    EXPECT_GE(released.frees, 1);
}

// From the very first block on: random blocks of every length, separate
// and in place, with random points (NaN and values outside 0 to 1 among
// them), flushes, reactivations, edits, texts and states in between.
TEST(Vst3RealTime, AudioParameterAndStateEntriesNeitherAllocateNorLock)
{
    PluginModule module(OMBREL_VST3_MODULE_PATH);
    ASSERT_NE(module.factory(), nullptr) << module.error();
    PluginInstance plugin(module.factory(), kAllpassClassId);
    ASSERT_TRUE(plugin.ready()) << plugin.error();
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(kMaxFrames, 0.0f);
        out[c].assign(kMaxFrames, 0.0f);
    }
    // Taken once before the loop, so each setState below restores the same bytes while the
    // parameter keeps moving away from them.
    const std::vector<std::uint8_t> state = plugin.componentState();
    const char* const names[] = {"process", "setActive and setProcessing", "setParamNormalized",
                                 "getParamStringByValue", "setState"};
    // One running total for each kind of entry; calls[i] belongs to names[i], so both orders must
    // match.
    std::array<Calls, std::size(names)> calls{};
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(20261225);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    std::uniform_real_distribution<double> value(-0.5, 1.5);
    String128 text{};
    for (int block = 0; block < 5000; ++block) {
        // Block 0 draws the full 4096 frames, block 7 draws 0 to 3, and block 1 draws 0 to 1024.
        const std::int32_t frames = block % 50 == 0 ? kMaxFrames
                                    : block % 7 == 0 ? static_cast<std::int32_t>(random() % 4)
                                                     : static_cast<std::int32_t>(random() % 1025);
        for (int c = 0; c < 2; ++c)
            for (std::int32_t i = 0; i < frames; ++i)
                in[c][static_cast<std::size_t>(i)] = block % 3 == 0 ? 0.0f : level(random);
        // Up to 8 points, with offsets from -1 to frames: for 64 frames that is -1 to 64, one step
        // outside the block at either end. The fourth point, if drawn, is the NaN.
        Point points[8];
        const auto count = static_cast<std::size_t>(random() % 9);
        for (std::size_t p = 0; p < count; ++p)
            points[p] = {static_cast<std::int32_t>(random() % (static_cast<unsigned>(frames) + 2)) - 1,
                         p == 3 ? std::numeric_limits<double>::quiet_NaN() : value(random)};
        const bool inPlace = random() % 2;
        float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {inPlace ? inputs[0] : out[0].data(), inPlace ? inputs[1] : out[1].data()};
        // Built outside the counted lambda, so its own allocations are not charged to setState.
        MemoryStream stream(state, 1 + static_cast<std::int32_t>(random() % 12));
        const double gain = value(random);

        add(calls[0], callsOf([&] {
                // Block 0 takes this branch, so the very first process call is a flush with null
                // buffers, though its points were drawn for 4096 frames.
                if (block % 11 == 0)
                    plugin.process(nullptr, nullptr, 0, {points, count});
                else
                    plugin.process(inputs, outputs, frames, {points, count});
            }));
        if (block % 97 == 0)
            add(calls[1], callsOf([&] { plugin.reactivate(); }));
        add(calls[2], callsOf([&] { plugin.controller()->setParamNormalized(0, gain); }));
        add(calls[3], callsOf([&] { plugin.controller()->getParamStringByValue(0, gain, text); }));
        if (block % 13 == 0)
            add(calls[4], callsOf([&] { plugin.component()->setState(&stream); }));
    }
    // Checked after the loop on the totals, so a single call in any of the 5000 blocks fails the
    // test.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].allocations, 0) << names[i];
        EXPECT_EQ(calls[i].frees, 0) << names[i];
        EXPECT_EQ(calls[i].locks, 0) << names[i];
    }
}
