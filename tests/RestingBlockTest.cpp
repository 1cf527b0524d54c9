#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "SignalFixtures.h"
#include "dsp/FloatingPointMode.h"
#include "dsp/RestingBlock.h"

using ombrel::dsp::AllpassCascade;
using ombrel::dsp::DefaultFloatingPointMode;
using ombrel::dsp::restingOutput;
using ombrel::dsp::StereoFrames;
using ombrel::dsp::findRestingChannels;
using ombrel::dsp::RestingChannels;
using ombrel::dsp::writeRestingBlock;
using ombrel::test::bitsOf;

namespace {

AllpassCascade afterSound(unsigned seed, int silentFrames)
{
    AllpassCascade cascade;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i)
        cascade.processSample(noise(random));
    for (int i = 0; i < silentFrames; ++i)
        cascade.processSample(0.0);
    return cascade;
}

constexpr int kAtRest = 100000;  // the decay takes about 70,000 frames
constexpr int kFrames = 200;     // more than one chunk of the silence scan, the last one partial

bool sameState(const AllpassCascade& a, const AllpassCascade& b)
{
    return std::memcmp(a.state().data(), b.state().data(), sizeof(AllpassCascade::State)) == 0;
}

struct Block {
    AllpassCascade cascade1, cascade2;
    std::vector<float> in1 = std::vector<float>(kFrames, 0.0f), in2 = in1;
    std::vector<float> out1 = std::vector<float>(kFrames, 0.5f), out2 = out1;

    StereoFrames frames(const std::atomic<float>& gain)
    {
        return {cascade1, cascade2, gain, in1.data(), in2.data(), out1.data(), out2.data(), kFrames};
    }

    RestingChannels find()
    {
        const std::atomic<float> gain{1.0f};
        const DefaultFloatingPointMode ieeeMode;
        return findRestingChannels(frames(gain));
    }

    void write(float gainValue, float y1, float y2)
    {
        const std::atomic<float> gain{gainValue};
        const DefaultFloatingPointMode ieeeMode;
        writeRestingBlock(frames(gain), y1, y2);
    }
};

}  // namespace

TEST(RestingBlock, AFreshCascadeRestsButOneThatJustSoundedDoesNot)
{
    const std::optional<float> fresh = restingOutput(AllpassCascade());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(bitsOf(*fresh), 0u);
    EXPECT_FALSE(restingOutput(afterSound(1, 1000)));
    EXPECT_TRUE(restingOutput(afterSound(1, kAtRest)));
}

TEST(RestingBlock, ASilentBlockAtRestGivesThePlainOutputTimesEveryGain)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float gain : {1.0f, -1.0f, 0.0f, -0.0f, 0.5f, -2.5f, inf, -inf, std::nanf("")}) {
        Block block{afterSound(1, kAtRest), afterSound(2, kAtRest)};
        AllpassCascade plain1 = block.cascade1, plain2 = block.cascade2;
        const RestingChannels resting = block.find();
        ASSERT_TRUE(resting.y1 && resting.y2);
        block.write(gain, *resting.y1, *resting.y2);
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_EQ(bitsOf(block.out1[i]), bitsOf(plain1.processSample(0.0) * gain)) << gain << " " << i;
            ASSERT_EQ(bitsOf(block.out2[i]), bitsOf(plain2.processSample(0.0) * gain)) << gain << " " << i;
        }
        EXPECT_TRUE(sameState(block.cascade1, plain1));
        EXPECT_TRUE(sameState(block.cascade2, plain2));
    }
}

TEST(RestingBlock, OnlyAChannelWithAllPositiveZeroInputAndARestingCascadeRests)
{
    const AllpassCascade resting = afterSound(1, kAtRest);
    struct Case {
        std::string what;
        void (*spoil)(Block&);
        bool rests1, rests2;
    };
    const Case cases[] = {
        {"nothing", [](Block&) {}, true, true},
        {"-0.0 in channel 1", [](Block& b) { b.in1[17] = -0.0f; }, false, true},
        {"the smallest subnormal as channel 2's last sample",
         [](Block& b) { b.in2[kFrames - 1] = 1.0e-45f; }, true, false},
        {"sound in channel 1's last sample", [](Block& b) { b.in1[kFrames - 1] = 1.0f; }, false, true},
        {"channel 1 still decaying", [](Block& b) { b.cascade1 = afterSound(3, 1000); }, false, true},
        {"channel 2 still decaying", [](Block& b) { b.cascade2 = afterSound(3, 60000); }, true, false},
    };
    for (const Case& c : cases) {
        Block block{resting, resting};
        c.spoil(block);
        const Block before = block;
        const RestingChannels found = block.find();
        EXPECT_EQ(found.y1.has_value(), c.rests1) << c.what;
        EXPECT_EQ(found.y2.has_value(), c.rests2) << c.what;
        EXPECT_EQ(block.out1, before.out1) << c.what;
        EXPECT_EQ(block.out2, before.out2) << c.what;
        EXPECT_TRUE(sameState(block.cascade1, before.cascade1)) << c.what;
        EXPECT_TRUE(sameState(block.cascade2, before.cascade2)) << c.what;
    }
}
