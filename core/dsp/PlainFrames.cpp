#include <algorithm>
#include <bit>

#include "dsp/FrameKernels.h"

namespace ombrel::dsp {

std::int64_t finiteFrames(const float* in1, const float* in2, std::int64_t frames)
{
    for (std::int64_t i = 0; i < frames; ++i)
        if ((std::bit_cast<std::uint32_t>(in1[i]) & kMagnitudeBits) >= kInfinityBits ||
            (std::bit_cast<std::uint32_t>(in2[i]) & kMagnitudeBits) >= kInfinityBits)
            return i;
    return frames;
}

namespace plain {

namespace {

// Kept out of line, like every frame loop, so that no filter arithmetic can be
// moved across the floating-point mode switch in the caller.
template <float (AllpassCascade::*filter)(double)>
[[gnu::noinline]] void run(const StereoFrames& run)
{
    AllpassCascade cascade1 = cascadeOf(run.state, 0), cascade2 = cascadeOf(run.state, 1);
    const std::atomic<float>& gain = run.gain;
    const float* const in1 = run.in1;
    const float* const in2 = run.in2;
    float* const out1 = run.out1;
    float* const out2 = run.out2;
    for (std::int64_t i = 0, frames = run.frames; i < frames; ++i) {
        const float x1 = in1[i];
        const float x2 = in2[i];
        const float y1 = (cascade1.*filter)(x1);
        const float y2 = (cascade2.*filter)(x2);
        out1[i] = y1 * gain.load(std::memory_order_relaxed);
        out2[i] = y2 * gain.load(std::memory_order_relaxed);
    }
    setCascade(run.state, 0, cascade1);
    setCascade(run.state, 1, cascade2);
}

}  // namespace

std::int64_t runFinite(const StereoFrames& frames)
{
    const std::int64_t finite = finiteFrames(frames.in1, frames.in2, frames.frames);
    run<&AllpassCascade::filterSample>({frames.state, frames.gain, frames.in1, frames.in2, frames.out1, frames.out2, finite});
    return finite;
}

void runFrameByFrame(const StereoFrames& frames)
{
    run<&AllpassCascade::filterSample>(frames);
}

void runFramesRestarting(const StereoFrames& frames)
{
    run<&AllpassCascade::processSample>(frames);
}

InputScan scanInput(const float* in1, const float* in2, std::int64_t frames)
{
    const std::uint32_t first1 = std::bit_cast<std::uint32_t>(in1[0]), first2 = std::bit_cast<std::uint32_t>(in2[0]);
    std::uint32_t differ1 = 0, differ2 = 0, largest = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::uint32_t x1 = std::bit_cast<std::uint32_t>(in1[i]), x2 = std::bit_cast<std::uint32_t>(in2[i]);
        differ1 |= x1 ^ first1;
        differ2 |= x2 ^ first2;
        largest = std::max(largest, std::max(x1 & kMagnitudeBits, x2 & kMagnitudeBits));
    }
    return {differ1 ? Silence::None : silenceOf(first1), differ2 ? Silence::None : silenceOf(first2),
            largest < kInfinityBits};
}

}  // namespace plain

}  // namespace ombrel::dsp
