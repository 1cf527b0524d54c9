#include <algorithm>

#include "dsp/Bits.h"
#include "dsp/FrameKernels.h"

namespace ombrel::dsp {

std::int64_t finiteFrames(const float* in1, const float* in2, std::int64_t frames)
{
    for (std::int64_t i = 0; i < frames; ++i)
        if ((ombrel::bitCast<std::uint32_t>(in1[i]) & kMagnitudeBits) >= kInfinityBits ||
            (ombrel::bitCast<std::uint32_t>(in2[i]) & kMagnitudeBits) >= kInfinityBits)
            return i;
    return frames;
}

namespace plain {

namespace {

// One channel's sample through its cascade, on the cascade's lanes of the state.
float filterInLanes(StereoState& s, int channel, double x)
{
    double v = x * AllpassCascade::K;
    // A pair holds channel 1, then channel 2: pair 3 is doubles 6 and 7.
    for (int k = 0; k < AllpassCascade::kSections; ++k)
        v = AllpassCascade::section(v, s.older[2 * pairOf(k) + channel], s.newer[2 * pairOf(k) + channel]);
    // Narrowed before the gain is applied, as in the vector loops; a product in double could round
    // differently.
    return static_cast<float>(v);
}

// Each kind of gain and output rule a function of its own, out of line, so
// that the dispatch is a jump and each keeps the prologue it needs.
template <typename Gain, typename Output>
[[gnu::noinline]] void filterFrames(const StereoFrames& run, Gain gain, Output)
{
    for (std::int64_t i = 0, frames = run.frames; i < frames; ++i) {
        const float x1 = run.in1[i];
        const float x2 = run.in2[i];
        const float y1 = filterInLanes(run.state, 0, x1);
        const float y2 = filterInLanes(run.state, 1, x2);
        run.out1[i] = Output::written(y1 * gain.at(i));
        run.out2[i] = Output::written(y2 * gain.at(i));
    }
}

template <typename Gain, typename Output>
[[gnu::noinline]] void filterFramesRestarting(const StereoFrames& run, Gain gain, Output)
{
    AllpassCascade cascade1 = cascadeOf(run.state, 0), cascade2 = cascadeOf(run.state, 1);
    for (std::int64_t i = 0, frames = run.frames; i < frames; ++i) {
        const float x1 = run.in1[i];
        const float x2 = run.in2[i];
        const float y1 = cascade1.processSample(x1);
        const float y2 = cascade2.processSample(x2);
        run.out1[i] = Output::written(y1 * gain.at(i));
        run.out2[i] = Output::written(y2 * gain.at(i));
    }
    setCascade(run.state, 0, cascade1);
    setCascade(run.state, 1, cascade2);
}

}  // namespace

std::int64_t runFinite(const StereoFrames& frames)
{
    const std::int64_t finite = finiteFrames(frames.in1, frames.in2, frames.frames);
    // The block itself where it is all finite: a copy would be read back
    // before its stores had landed.
    if (finite == frames.frames)
        runFrameByFrame(frames);
    else
        runFrameByFrame(part(frames, 0, finite));
    return finite;
}

// Kept out of line, like every frame loop, so that no filter arithmetic can be
// moved across the floating-point mode switch in the caller.
[[gnu::noinline]] void runFrameByFrame(const StereoFrames& run)
{
    withFrameWriters(run, [&](auto gain, auto output) { filterFrames(run, gain, output); });
}

[[gnu::noinline]] void runFramesRestarting(const StereoFrames& run)
{
    withFrameWriters(run, [&](auto gain, auto output) { filterFramesRestarting(run, gain, output); });
}

InputScan scanInput(const float* in1, const float* in2, std::int64_t frames)
{
    const std::uint32_t first1 = ombrel::bitCast<std::uint32_t>(in1[0]), first2 = ombrel::bitCast<std::uint32_t>(in2[0]);
    std::uint32_t differ1 = 0, differ2 = 0, largest = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::uint32_t x1 = ombrel::bitCast<std::uint32_t>(in1[i]), x2 = ombrel::bitCast<std::uint32_t>(in2[i]);
        differ1 |= x1 ^ first1;
        differ2 |= x2 ^ first2;
        largest = std::max(largest, std::max(x1 & kMagnitudeBits, x2 & kMagnitudeBits));
    }
    return {differ1 ? Silence::None : silenceOf(first1), differ2 ? Silence::None : silenceOf(first2),
            largest < kInfinityBits};
}

}  // namespace plain

}  // namespace ombrel::dsp
