#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/AllpassCascade.h"

#if defined(__x86_64__) || defined(__i386__)
#define OMBREL_X86_KERNELS 1
#endif

namespace ombrel::dsp {

// One block for a frame loop: both cascades, the gain, the four channel
// buffers and a frame count above zero. The caller has set the default
// floating-point mode and checked that no output runs ahead of an input it
// overlaps.
struct StereoFrames {
    AllpassCascade& cascade1;
    AllpassCascade& cascade2;
    const std::atomic<float>& gain;
    const float* in1;
    const float* in2;
    float* out1;
    float* out2;
    std::int64_t frames;
};

// The frame loops behind processBlock. Each one gives exactly the bits of
// the plain loop, leaves the cascades where the plain loop leaves them, reads
// the gain for every output sample, writes each frame's channel 1 before its
// channel 2, and writes an output sample only after reading the input
// samples of its frame.
void runPlainFrames(const StereoFrames& run);
#if defined(OMBREL_X86_KERNELS)
void runSse2Frames(const StereoFrames& run);
void runAvx2Frames(const StereoFrames& run);  // only on CPUs with AVX2
#endif

}  // namespace ombrel::dsp
