#include "dsp/FrameKernels.h"

namespace ombrel::dsp {

// Kept out of line, like every frame loop, so that no filter arithmetic can be
// moved across the floating-point mode switch in the caller.
[[gnu::noinline]] void runPlainFrames(const StereoFrames& run)
{
    AllpassCascade& cascade1 = run.cascade1;
    AllpassCascade& cascade2 = run.cascade2;
    const std::atomic<float>& gain = run.gain;
    const float* const in1 = run.in1;
    const float* const in2 = run.in2;
    float* const out1 = run.out1;
    float* const out2 = run.out2;
    for (std::int64_t i = 0, frames = run.frames; i < frames; ++i) {
        const float x1 = in1[i];
        const float x2 = in2[i];
        const float y1 = cascade1.processSample(x1);
        const float y2 = cascade2.processSample(x2);
        out1[i] = y1 * gain.load(std::memory_order_relaxed);
        out2[i] = y2 * gain.load(std::memory_order_relaxed);
    }
}

}  // namespace ombrel::dsp
