/*
 * Proves that a cascade has settled by filtering one zero sample on a copy, then fills a block
 * from the two settled outputs without touching any state.
 */
#include "dsp/RestingBlock.h"

#include <cstring>

#if defined(OMBREL_X86_KERNELS)
#include <xmmintrin.h>
#endif

namespace ombrel::dsp {

[[gnu::noinline]] std::optional<float> restingOutput(const AllpassCascade& cascade, float zero)
{
    AllpassCascade next = cascade;
    const float y = next.processSample(zero);
    // Bytes are compared because == would take -0.0 for +0.0.
    if (std::memcmp(next.state().data(), cascade.state().data(), sizeof(AllpassCascade::State)) != 0)
        return std::nullopt;
    return y;
}

[[gnu::noinline]] void writeRestingBlock(const StereoFrames& run, float y1, float y2)
{
    float* const out1 = run.out1;
    float* const out2 = run.out2;
    const std::atomic<float>& gain = run.gain;
    const std::int64_t frames = run.frames;
    std::int64_t i = 0;
#if defined(OMBREL_X86_KERNELS)
    const auto g = [&gain] { return gain.load(std::memory_order_relaxed); };
    for (const __m128 r1 = _mm_set1_ps(y1), r2 = _mm_set1_ps(y2); i + 4 <= frames; i += 4) {
        // Separate initialisers fix the order of the gain reads, which function arguments would
        // not.
        const float a1 = g(), a2 = g(), b1 = g(), b2 = g(), c1 = g(), c2 = g(), d1 = g(), d2 = g();
        _mm_storeu_ps(out1 + i, _mm_mul_ps(r1, _mm_setr_ps(a1, b1, c1, d1)));
        _mm_storeu_ps(out2 + i, _mm_mul_ps(r2, _mm_setr_ps(a2, b2, c2, d2)));
    }
#endif
    // Takes the frames left over: of 10, the last two.
    for (; i < frames; ++i) {
        out1[i] = y1 * gain.load(std::memory_order_relaxed);
        out2[i] = y2 * gain.load(std::memory_order_relaxed);
    }
}

}  // namespace ombrel::dsp
