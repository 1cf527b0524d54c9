// The audio path and the parameter entries must allocate nothing and lock
// nothing: AllocationSpy counts what each entry calls on the thread that
// calls it, the module's own calls included.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AllocationSpy.h"
#include "hosts/vst2/HostCallback.h"
#include "hosts/vst2/PluginInstance.h"
#include "hosts/vst2/PluginModule.h"
#include "interfaces/vst2/EffectRecord.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

using ombrel::hosts::vst2::HostCallback;
using ombrel::hosts::vst2::PluginInstance;
using ombrel::hosts::vst2::PluginModule;
using ombrel::test::add;
using ombrel::test::Calls;
using ombrel::test::callsOf;

namespace {

using Limits = std::numeric_limits<float>;

constexpr std::int32_t kMaxFrames = 4096;

// What a host's track may hold in one block.
enum class Material { noise, silence, silenceThenSound, nonFinite, tiny, huge, kinds };

void fill(std::vector<float>& channel, std::int32_t frames, Material material, std::mt19937& random)
{
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    std::uniform_int_distribution<std::int32_t> position(0, std::max(frames - 1, 0));
    constexpr float kNonFinite[] = {Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::signaling_NaN(),
                                    Limits::infinity(), -Limits::infinity()};
    for (std::int32_t i = 0; i < frames; ++i)
        channel[i] = material == Material::noise || material == Material::nonFinite ? level(random)
                     : material == Material::tiny ? level(random) * Limits::min()
                     : material == Material::huge ? level(random) * Limits::max()
                                                  : 0.0f;
    if (frames > 0 && material == Material::silenceThenSound)
        channel[frames - 1] = 0.5f;
    if (frames > 0 && material == Material::nonFinite)
        for (int n = 0; n < 3; ++n)
            channel[position(random)] = kNonFinite[random() % std::size(kNonFinite)];
}

float anyGain(std::mt19937& random)
{
    constexpr float kEdges[] = {0.0f, -0.0f, 1.0f, Limits::quiet_NaN(), Limits::infinity(),
                                -Limits::infinity(), Limits::denorm_min(), Limits::max()};
    if (random() % 4 == 0)
        return kEdges[random() % std::size(kEdges)];
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
}

class RealTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostCallback::instance().reset();
        module.emplace(OMBREL_MODULE_PATH);
    }

    std::optional<PluginModule> module;
};

}  // namespace

// The counters see the module's own calls: making an instance allocates it,
// and closing it frees it.
TEST_F(RealTime, CountersSeeTheModulesAllocations)
{
    std::optional<PluginInstance> instance;
    const Calls made = callsOf([&] { instance.emplace(*module); });
    EXPECT_GE(made.allocations, 1);
    const Calls closed = callsOf([&] { instance->close(); });
    EXPECT_GE(closed.frees, 1);
    RecordProperty("allocations by main", static_cast<int>(made.allocations));
    RecordProperty("frees by effClose", static_cast<int>(closed.frees));
}

// Every audio and parameter entry of a freshly loaded module, from its very
// first call on: many random blocks of every kind of material and length,
// separate and in place, with gains and display texts in between.
TEST_F(RealTime, AudioAndParameterEntriesNeitherAllocateNorLock)
{
    PluginInstance instance(*module);
    AEffect* e = instance.effect();  // the entries themselves, each counted alone
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(kMaxFrames, 0.0f);
        out[c].assign(kMaxFrames, 0.0f);
    }
    const char* const names[] = {"processReplacing", "process", "setParameter", "getParameter",
                                 "effGetParamDisplay"};
    std::array<Calls, std::size(names)> calls{};
    std::array<int, std::size(names)> entered{};
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::int32_t> length(-2, 1024);
    char text[kVstMaxParamStrLen + 1];
    for (int block = 0; block < 10000; ++block) {
        const std::int32_t frames = block % 50 == 0 ? kMaxFrames
                                    : block % 7 == 0 ? static_cast<std::int32_t>(random() % 4)
                                                     : length(random);
        for (int c = 0; c < 2; ++c) {
            const auto material = static_cast<Material>(random() % static_cast<unsigned>(Material::kinds));
            fill(in[c], frames, material, random);
        }
        const bool inPlace = random() % 2;
        float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {inPlace ? inputs[0] : out[0].data(), inPlace ? inputs[1] : out[1].data()};
        const float gain = anyGain(random);

        const auto run = [&](std::size_t entry, auto call) {
            add(calls[entry], callsOf(call));
            ++entered[entry];
        };
        if (random() % 2)
            run(0, [&] { e->processReplacing(e, inputs, outputs, frames); });
        else
            run(1, [&] { e->process(e, inputs, outputs, frames); });
        run(2, [&] { e->setParameter(e, block, gain); });
        float read = 0.0f;
        run(3, [&] { read = e->getParameter(e, block); });
        run(4, [&] { e->dispatcher(e, effGetParamDisplay, 0, 0, text, 0.0f); });
        ASSERT_EQ(std::memcmp(&read, &gain, sizeof read), 0) << block;  // the entries ran
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        RecordProperty(std::string(names[i]) + " calls", entered[i]);
        EXPECT_EQ(calls[i].allocations, 0) << names[i];
        EXPECT_EQ(calls[i].frees, 0) << names[i];
        EXPECT_EQ(calls[i].locks, 0) << names[i];
    }
    EXPECT_EQ(HostCallback::instance().callCount(), 1u);  // and it never called its host
}
