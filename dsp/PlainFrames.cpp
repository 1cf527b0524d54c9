#include "dsp/FrameKernels.h"

namespace ombrel::dsp {

// Kept out of line, like every frame loop, so that no filter arithmetic can be
// moved across the floating-point mode switch in the caller.
[[gnu::noinline]] void runPlainFrames(const StereoFrames& run)
{
    for (std::int32_t i = 0; i < run.frames; ++i) {
        const float x1 = run.in1[i];
        const float x2 = run.in2[i];
        const float y1 = run.cascade1.processSample(x1);
        const float y2 = run.cascade2.processSample(x2);
        run.out1[i] = y1 * run.gain.load(std::memory_order_relaxed);
        run.out2[i] = y2 * run.gain.load(std::memory_order_relaxed);
    }
}

}  // namespace ombrel::dsp
