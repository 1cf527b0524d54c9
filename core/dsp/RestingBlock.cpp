/*
 * Detects when a zero sample no longer changes a cascade, and fills a resting block from the two
 * fixed outputs and the gain alone.
 */
#include "dsp/RestingBlock.h"

#include <cstring>


namespace ombrel::dsp {

[[gnu::noinline]] std::optional<float> restingOutput(const AllpassCascade& cascade, float zero)
{
    AllpassCascade next = cascade;
    const float y = next.processSample(zero);
    // Compared as bytes, since == would take +0.0 and -0.0 for the same state.
    if (std::memcmp(next.state().data(), cascade.state().data(), sizeof(AllpassCascade::State)) != 0)
        return std::nullopt;
    return y;
}

namespace {

template <typename Gain, typename Output>
[[gnu::noinline]] void writeResting(const StereoFrames& run, float y1, float y2, Gain gain, Output)
{
    float* const out1 = run.out1;
    float* const out2 = run.out2;
    const std::int64_t frames = run.frames;
    std::int64_t i = 0;
#if defined(OMBREL_X86_KERNELS)
    for (const __m128 r1 = _mm_set1_ps(y1), r2 = _mm_set1_ps(y2); i + 4 <= frames; i += 4) {
        // A live gain may change between any two reads, so each sample gets its own; separate
        // declarators fix their order, which function arguments would not.
        const float a1 = gain.at(i), a2 = gain.at(i), b1 = gain.at(i + 1), b2 = gain.at(i + 1);
        const float c1 = gain.at(i + 2), c2 = gain.at(i + 2), d1 = gain.at(i + 3), d2 = gain.at(i + 3);
        _mm_storeu_ps(out1 + i, Output::written(_mm_mul_ps(r1, _mm_setr_ps(a1, b1, c1, d1))));
        _mm_storeu_ps(out2 + i, Output::written(_mm_mul_ps(r2, _mm_setr_ps(a2, b2, c2, d2))));
    }
#endif
    // The last zero to three frames, or all of them without the x86 kernels: of 10 frames, 8 and 9
    // run here.
    for (; i < frames; ++i) {
        out1[i] = Output::written(y1 * gain.at(i));
        out2[i] = Output::written(y2 * gain.at(i));
    }
}

}  // namespace

[[gnu::noinline]] void writeRestingBlock(const StereoFrames& run, float y1, float y2)
{
    withFrameWriters(run, [&](auto gain, auto output) { writeResting(run, y1, y2, gain, output); });
}

}  // namespace ombrel::dsp
