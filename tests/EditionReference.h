#pragma once

// What the module tests of the other editions hold their output to: the
// VST 2 module (OMBREL_MODULE_PATH), driven through hosts/vst2, bit for bit
// but for its subnormal samples (expectEditionBits).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SignalFixtures.h"
#include "hosts/vst2/PluginInstance.h"
#include "hosts/vst2/PluginModule.h"

namespace ombrel::test {

struct Stereo {
    std::vector<float> left, right;
};

// testSignal on both channels, the right one from the next seed.
inline Stereo stereoSignal(std::size_t frames, unsigned seed)
{
    return {testSignal(frames, seed), testSignal(frames, seed + 1)};
}

// testDecay on both channels: its tail is subnormal in the VST 2 reference,
// kTestDecaySubnormals samples of it, which the editions write as zeros.
inline Stereo decayingStereo() { return {testDecay(1), testDecay(2)}; }

// The gain an edition takes a host's value for, which the VST 2 reference is
// then given: NaN as 0, a value outside 0 to 1 (the infinities too) as the
// nearer end, a value in the range as itself.
template <class Value>
Value heardGain(Value value)
{
    return std::isnan(value) ? Value{0} : std::clamp(value, Value{0}, Value{1});
}

// One block of the VST 2 reference: the gain set, then `frames` processed.
struct GainRun {
    std::uint32_t frames;
    float gain;
};

// A gain for each frame, as runs of the same gain bits.
inline std::vector<GainRun> runsOfEqualGain(const std::vector<float>& gains)
{
    std::vector<GainRun> runs;
    for (std::size_t at = 0; at < gains.size();) {
        std::size_t end = at + 1;
        while (end < gains.size() && bitsOf(gains[end]) == bitsOf(gains[at]))
            ++end;
        runs.push_back({static_cast<std::uint32_t>(end - at), gains[at]});
        at = end;
    }
    return runs;
}

// The VST 2 module, a fresh instance, over the frames the runs cover from
// the start of `in`, one block per run, empty runs included.
inline Stereo vst2Render(const Stereo& in, const std::vector<GainRun>& runs)
{
    const hosts::vst2::PluginModule module(OMBREL_MODULE_PATH);
    hosts::vst2::PluginInstance vst(module);
    Stereo out;
    std::size_t at = 0;
    for (const GainRun& run : runs) {
        std::vector<float> left(in.left.begin() + at, in.left.begin() + at + run.frames);
        std::vector<float> right(in.right.begin() + at, in.right.begin() + at + run.frames);
        vst.setParameter(0, run.gain);
        float* buffers[] = {left.data(), right.data()};
        vst.process(buffers, buffers, static_cast<std::int32_t>(run.frames));
        out.left.insert(out.left.end(), left.begin(), left.end());
        out.right.insert(out.right.end(), right.begin(), right.end());
        at += run.frames;
    }
    return out;
}

// The editions' output rule: the same bits as the VST 2 reference, except a
// subnormal output, which is written as a zero of its sign. Against another
// of the edition's own renders, which has no subnormal sample, it is the
// same bits. Stops at the first sample that breaks it, naming its channel
// and frame.
inline void expectEditionBits(const Stereo& actual, const Stereo& reference)
{
    ASSERT_EQ(actual.left.size(), reference.left.size());
    ASSERT_EQ(actual.right.size(), reference.right.size());
    for (std::size_t i = 0; i < reference.left.size(); ++i) {
        ASSERT_EQ(bitsOf(actual.left[i]), bitsOf(subnormalAsZero(reference.left[i]))) << "channel 1, frame " << i;
        ASSERT_EQ(bitsOf(actual.right[i]), bitsOf(subnormalAsZero(reference.right[i]))) << "channel 2, frame " << i;
    }
}

// How many samples of both channels are subnormal.
inline std::size_t subnormalSamples(const Stereo& s)
{
    std::size_t count = 0;
    for (const std::vector<float>* channel : {&s.left, &s.right})
        for (float x : *channel)
            count += isSubnormal(x);
    return count;
}

}  // namespace ombrel::test
