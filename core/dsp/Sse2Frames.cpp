#include "dsp/FrameKernels.h"

#if defined(OMBREL_X86_KERNELS)

#include <emmintrin.h>

namespace ombrel::dsp {

namespace {

constexpr int kSections = AllpassCascade::kSections;
constexpr int kDepth = kSections - 1;  // steps from a sample entering section 0 to its leaving section 7

// Register k holds section k: channel 1 in the low lane, channel 2 in the high
// lane. Each lane does exactly the IEEE operations of processSample.
//
// The sections run as a wavefront: at step j section k works on sample j - k,
// taking section k - 1's output of step j - 1. Within a step the eight
// sections are independent, so they overlap instead of waiting on each other.
// The pipeline fills and drains within the block; during the first and the
// last kDepth steps a section with no sample of this block leaves its state
// as it is.
struct Wavefront {
    __m128d p[kSections];  // w[n-2]
    __m128d q[kSections];  // w[n-1]
    __m128d y[kSections];  // the section's latest output
};

inline __m128d section(__m128d v, __m128d p, __m128d q, __m128d& w)
{
    const __m128d t = _mm_sub_pd(v, _mm_mul_pd(_mm_set1_pd(AllpassCascade::a2), p));
    __m128d u = _mm_mul_pd(_mm_set1_pd(AllpassCascade::b2), p);
    w = _mm_sub_pd(t, _mm_mul_pd(_mm_set1_pd(AllpassCascade::a1), q));
    u = _mm_sub_pd(u, _mm_mul_pd(_mm_set1_pd(AllpassCascade::b1), q));
    return _mm_add_pd(_mm_mul_pd(_mm_set1_pd(AllpassCascade::b0), w), u);
}

template <bool kEdge>
inline void step(Wavefront& f, __m128d scaledInput, std::int64_t j, std::int64_t frames)
{
    // From the last section down, so that y[k - 1] is still the previous step's.
    for (int k = kSections - 1; k >= 0; --k) {
        if (kEdge && (k > j || k <= j - frames))
            continue;
        const __m128d v = k == 0 ? scaledInput : f.y[k - 1];
        __m128d w;
        f.y[k] = section(v, f.p[k], f.q[k], w);
        f.p[k] = f.q[k];
        f.q[k] = w;
    }
}

inline __m128d scaledInput(const float* in1, const float* in2, std::int64_t i)
{
    const __m128 x = _mm_unpacklo_ps(_mm_load_ss(in1 + i), _mm_load_ss(in2 + i));
    return _mm_mul_pd(_mm_cvtps_pd(x), _mm_set1_pd(AllpassCascade::K));
}

inline void writeOutput(float* out1, float* out2, const std::atomic<float>& gain,
                        std::int64_t i, __m128d y)
{
    const __m128 narrowed = _mm_cvtpd_ps(y);
    const float y1 = _mm_cvtss_f32(narrowed);
    const float y2 = _mm_cvtss_f32(_mm_shuffle_ps(narrowed, narrowed, 1));
    out1[i] = y1 * gain.load(std::memory_order_relaxed);
    out2[i] = y2 * gain.load(std::memory_order_relaxed);
}

}  // namespace

[[gnu::noinline]] void runSse2Frames(const StereoFrames& run)
{
    AllpassCascade::State& s1 = run.cascade1.state();
    AllpassCascade::State& s2 = run.cascade2.state();
    const float* const in1 = run.in1;
    const float* const in2 = run.in2;
    float* const out1 = run.out1;
    float* const out2 = run.out2;
    const std::atomic<float>& gain = run.gain;
    const std::int64_t frames = run.frames;

    Wavefront f;
    for (int k = 0; k < kSections; ++k) {
        f.p[k] = _mm_setr_pd(s1[2 * k], s2[2 * k]);
        f.q[k] = _mm_setr_pd(s1[2 * k + 1], s2[2 * k + 1]);
        f.y[k] = _mm_setzero_pd();
    }

    std::int64_t j = 0;
    for (; j < kDepth; ++j)
        step<true>(f, j < frames ? scaledInput(in1, in2, j) : _mm_setzero_pd(), j, frames);
    for (; j < frames; ++j) {
        step<false>(f, scaledInput(in1, in2, j), j, frames);
        writeOutput(out1, out2, gain, j - kDepth, f.y[kDepth]);
    }
    for (; j < frames + kDepth; ++j) {
        step<true>(f, _mm_setzero_pd(), j, frames);
        writeOutput(out1, out2, gain, j - kDepth, f.y[kDepth]);
    }

    for (int k = 0; k < kSections; ++k) {
        _mm_storel_pd(&s1[2 * k], f.p[k]);
        _mm_storeh_pd(&s2[2 * k], f.p[k]);
        _mm_storel_pd(&s1[2 * k + 1], f.q[k]);
        _mm_storeh_pd(&s2[2 * k + 1], f.q[k]);
    }
}

}  // namespace ombrel::dsp

#endif
