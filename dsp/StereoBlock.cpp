/*
 * Filters a stereo block with one cascade per channel and scales the result by a shared gain. The
 * cascades carry their state from one call to the next, so blocks of a stream must arrive in
 * order, each channel with its own cascade.
 */
#include "dsp/StereoBlock.h"

#include "dsp/FloatingPointMode.h"

namespace ombrel::dsp {

namespace {

// Kept out of line so that no filter arithmetic can be moved across the
// floating-point mode switch in the caller.
[[gnu::noinline]] void runFrames(AllpassCascade& cascade1, AllpassCascade& cascade2,
                                 const std::atomic<float>& gain, const float* in1,
                                 const float* in2, float* out1, float* out2,
                                 std::int32_t sampleFrames)
{
    for (std::int32_t i = 0; i < sampleFrames; ++i) {
        // Both inputs are read before either output is written, so an output may share an input's
        // buffer.
        const float x1 = in1[i];
        const float x2 = in2[i];
        const float y1 = cascade1.processSample(x1);
        const float y2 = cascade2.processSample(x2);
        out1[i] = y1 * gain.load(std::memory_order_relaxed);
        out2[i] = y2 * gain.load(std::memory_order_relaxed);
    }
}

}  // namespace

void processBlock(AllpassCascade& cascade1, AllpassCascade& cascade2,
                  const std::atomic<float>& gain, const float* const* inputs,
                  float* const* outputs, std::int32_t sampleFrames)
{
    // An empty block returns before the channel pointers are read.
    if (sampleFrames <= 0)
        return;
    const DefaultFloatingPointMode ieeeMode;
    runFrames(cascade1, cascade2, gain, inputs[0], inputs[1], outputs[0], outputs[1],
              sampleFrames);
}

}  // namespace ombrel::dsp
