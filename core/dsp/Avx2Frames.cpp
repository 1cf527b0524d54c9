#include "dsp/FrameKernels.h"

#if defined(OMBREL_X86_KERNELS)

#include <immintrin.h>

// Only the functions of this file use AVX2, each through its own target
// attribute, so the module still loads and runs on a CPU with SSE2 alone; no
// inline function shared with other files is compiled for AVX2 here. AVX2
// brings no fused multiply-add, and the build forbids contraction anyway.
#define OMBREL_AVX2 gnu::target("avx2")

namespace ombrel::dsp {

namespace {

constexpr int kRegisters = 4;
constexpr int kDepth = AllpassCascade::kSections - 1;  // steps from section 0 to section 7

// The wavefront of the SSE2 loop, four lanes wide: register r holds sections
// r and r + 4 of both channels, lanes {channel 1 section r, channel 2
// section r, channel 1 section r + 4, channel 2 section r + 4}. At step j
// section k works on sample j - k, taking section k - 1's output of step
// j - 1: register r takes register r - 1's outputs, and register 0 takes the
// new sample pair for section 0 and register 3's low half (section 3) for
// section 4. The 16 recurrences of a step are independent of each other.
struct Wavefront {
    __m256d p[kRegisters];  // w[n-2]
    __m256d q[kRegisters];  // w[n-1]
    __m256d y[kRegisters];  // each section's latest output
};

[[OMBREL_AVX2]] inline __m256d section(__m256d v, __m256d p, __m256d q, __m256d& w)
{
    const __m256d t = _mm256_sub_pd(v, _mm256_mul_pd(_mm256_set1_pd(AllpassCascade::a2), p));
    __m256d u = _mm256_mul_pd(_mm256_set1_pd(AllpassCascade::b2), p);
    w = _mm256_sub_pd(t, _mm256_mul_pd(_mm256_set1_pd(AllpassCascade::a1), q));
    u = _mm256_sub_pd(u, _mm256_mul_pd(_mm256_set1_pd(AllpassCascade::b1), q));
    return _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(AllpassCascade::b0), w), u);
}

// All lanes of register r whose section has a sample of this block at step j.
[[OMBREL_AVX2]] inline __m256d activeLanes(int r, std::int64_t j, std::int64_t frames)
{
    const __m256i sectionOfLane = _mm256_setr_epi64x(r, r, r + 4, r + 4);
    const __m256i started = _mm256_cmpgt_epi64(_mm256_set1_epi64x(j + 1), sectionOfLane);
    const __m256i notDone = _mm256_cmpgt_epi64(sectionOfLane, _mm256_set1_epi64x(j - frames));
    return _mm256_castsi256_pd(_mm256_and_si256(started, notDone));
}

template <bool kEdge>
[[OMBREL_AVX2]] inline void step(Wavefront& f, __m128d scaledInput, std::int64_t j,
                                 std::int64_t frames)
{
    const __m256d v0 = _mm256_insertf128_pd(_mm256_castpd128_pd256(scaledInput),
                                            _mm256_castpd256_pd128(f.y[3]), 1);
    // From the last register down, so that y[r - 1] is still the previous step's.
    for (int r = kRegisters - 1; r >= 0; --r) {
        const __m256d v = r == 0 ? v0 : f.y[r - 1];
        __m256d w;
        f.y[r] = section(v, f.p[r], f.q[r], w);
        if constexpr (kEdge) {
            const __m256d active = activeLanes(r, j, frames);
            f.p[r] = _mm256_blendv_pd(f.p[r], f.q[r], active);
            f.q[r] = _mm256_blendv_pd(f.q[r], w, active);
        } else {
            f.p[r] = f.q[r];
            f.q[r] = w;
        }
    }
}

[[OMBREL_AVX2]] inline __m128d scaledInput(const float* in1, const float* in2, std::int64_t i)
{
    const __m128 x = _mm_unpacklo_ps(_mm_load_ss(in1 + i), _mm_load_ss(in2 + i));
    return _mm_mul_pd(_mm_cvtps_pd(x), _mm_set1_pd(AllpassCascade::K));
}

[[OMBREL_AVX2]] inline void writeOutput(float* out1, float* out2, const std::atomic<float>& gain,
                        std::int64_t i, __m256d y)
{
    const __m128 narrowed = _mm_cvtpd_ps(_mm256_extractf128_pd(y, 1));  // section 7
    const float y1 = _mm_cvtss_f32(narrowed);
    const float y2 = _mm_cvtss_f32(_mm_shuffle_ps(narrowed, narrowed, 1));
    out1[i] = y1 * gain.load(std::memory_order_relaxed);
    out2[i] = y2 * gain.load(std::memory_order_relaxed);
}

}  // namespace

[[gnu::noinline, OMBREL_AVX2]] void runAvx2Frames(const StereoFrames& run)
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
    for (int r = 0; r < kRegisters; ++r) {
        const int low = 2 * r, high = 2 * (r + 4);
        f.p[r] = _mm256_setr_pd(s1[low], s2[low], s1[high], s2[high]);
        f.q[r] = _mm256_setr_pd(s1[low + 1], s2[low + 1], s1[high + 1], s2[high + 1]);
        f.y[r] = _mm256_setzero_pd();
    }

    std::int64_t j = 0;
    for (; j < kDepth; ++j)
        step<true>(f, j < frames ? scaledInput(in1, in2, j) : _mm_setzero_pd(), j, frames);
    for (; j < frames; ++j) {
        step<false>(f, scaledInput(in1, in2, j), j, frames);
        writeOutput(out1, out2, gain, j - kDepth, f.y[3]);
    }
    for (; j < frames + kDepth; ++j) {
        step<true>(f, _mm_setzero_pd(), j, frames);
        writeOutput(out1, out2, gain, j - kDepth, f.y[3]);
    }

    for (int r = 0; r < kRegisters; ++r) {
        const int low = 2 * r, high = 2 * (r + 4);
        alignas(32) double p[4], q[4];
        _mm256_store_pd(p, f.p[r]);
        _mm256_store_pd(q, f.q[r]);
        s1[low] = p[0], s2[low] = p[1], s1[high] = p[2], s2[high] = p[3];
        s1[low + 1] = q[0], s2[low + 1] = q[1], s1[high + 1] = q[2], s2[high + 1] = q[3];
    }
}

}  // namespace ombrel::dsp

#endif
