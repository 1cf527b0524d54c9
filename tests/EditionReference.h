#pragma once

// What the module tests of the other editions hold their output to: the
// VST 2 module (OMBREL_MODULE_PATH), driven through hosts/vst2, bit for bit.
#include <gtest/gtest.h>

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

// Stops at the first sample whose bits differ, naming its channel and frame.
inline void expectSameBits(const Stereo& actual, const Stereo& expected)
{
    ASSERT_EQ(actual.left.size(), expected.left.size());
    ASSERT_EQ(actual.right.size(), expected.right.size());
    for (std::size_t i = 0; i < expected.left.size(); ++i) {
        ASSERT_EQ(bitsOf(actual.left[i]), bitsOf(expected.left[i])) << "channel 1, frame " << i;
        ASSERT_EQ(bitsOf(actual.right[i]), bitsOf(expected.right[i])) << "channel 2, frame " << i;
    }
}

}  // namespace ombrel::test
