#include "dsp/FrameKernels.h"

#if defined(OMBREL_X86_KERNELS)

#include <bit>

#include <emmintrin.h>

namespace ombrel::dsp::sse2 {

namespace {

constexpr int kSections = AllpassCascade::kSections;
constexpr int kDepth = kSections - 1;  // steps from a sample entering section 0 to its leaving section 7

// Below this length a block runs frame by frame.
constexpr std::int64_t kFrameByFrame = 20;

// One section on both channels, channel 1 in the low lane: in each lane
// exactly the IEEE operations of processSample.
inline __m128d section(__m128d v, __m128d p, __m128d q, __m128d& w)
{
    const __m128d t = _mm_sub_pd(v, _mm_mul_pd(_mm_set1_pd(AllpassCascade::a2), p));
    __m128d u = _mm_mul_pd(_mm_set1_pd(AllpassCascade::b2), p);
    w = _mm_sub_pd(t, _mm_mul_pd(_mm_set1_pd(AllpassCascade::a1), q));
    u = _mm_sub_pd(u, _mm_mul_pd(_mm_set1_pd(AllpassCascade::b1), q));
    return _mm_add_pd(_mm_mul_pd(_mm_set1_pd(AllpassCascade::b0), w), u);
}

inline __m128d scaledInput(const float* in1, const float* in2, std::int64_t i)
{
    const __m128 x = _mm_unpacklo_ps(_mm_load_ss(in1 + i), _mm_load_ss(in2 + i));
    return _mm_mul_pd(_mm_cvtps_pd(x), _mm_set1_pd(AllpassCascade::K));
}

inline void writeOutput(float* out1, float* out2, const std::atomic<float>& gain, std::int64_t i, __m128d y)
{
    const __m128 narrowed = _mm_cvtpd_ps(y);
    const float y1 = _mm_cvtss_f32(narrowed);
    const float y2 = _mm_cvtss_f32(_mm_shuffle_ps(narrowed, narrowed, 1));
    out1[i] = y1 * gain.load(std::memory_order_relaxed);
    out2[i] = y2 * gain.load(std::memory_order_relaxed);
}

}  // namespace

// The state stays in memory, and each section's pair is loaded and stored
// once per frame.
[[gnu::noinline]] void runFrameByFrame(const StereoFrames& run)
{
    double* const older = run.state.older;
    double* const newer = run.state.newer;
    for (std::int64_t i = 0; i < run.frames; ++i) {
        __m128d v = scaledInput(run.in1, run.in2, i);
        for (int k = 0; k < kSections; ++k) {
            double* const p = older + 2 * pairOf(k);
            double* const q = newer + 2 * pairOf(k);
            const __m128d newest = _mm_load_pd(q);
            __m128d w;
            v = section(v, _mm_load_pd(p), newest, w);
            _mm_store_pd(p, newest);
            _mm_store_pd(q, w);
        }
        writeOutput(run.out1, run.out2, run.gain, i, v);
    }
}

namespace {

// Register k holds section k of both channels. The sections run as a
// wavefront: at step j section k works on sample j - k, taking section k - 1's
// output of step j - 1. Within a step the eight sections are independent, so
// they overlap instead of waiting on each other. The pipeline fills and drains
// within the block; during the first and the last kDepth steps a section with
// no sample of this block is skipped.
struct Wavefront {
    __m128d p[kSections];  // w[n-2]
    __m128d q[kSections];  // w[n-1]
    __m128d y[kSections];  // the section's latest output
};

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

void runWavefront(const StereoFrames& run)
{
    double* const older = run.state.older;
    double* const newer = run.state.newer;
    const float* const in1 = run.in1;
    const float* const in2 = run.in2;
    float* const out1 = run.out1;
    float* const out2 = run.out2;
    const std::atomic<float>& gain = run.gain;
    const std::int64_t frames = run.frames;

    Wavefront f;
    for (int k = 0; k < kSections; ++k) {
        f.p[k] = _mm_load_pd(older + 2 * pairOf(k));
        f.q[k] = _mm_load_pd(newer + 2 * pairOf(k));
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
        _mm_store_pd(older + 2 * pairOf(k), f.p[k]);
        _mm_store_pd(newer + 2 * pairOf(k), f.q[k]);
    }
}

// Accumulates, four frames at a time, whether any sample differs from its
// channel's first (where that one is a zero) and whether any is non-finite.
template <bool kZero1, bool kZero2>
InputScan scan(const float* in1, const float* in2, std::int64_t frames)
{
    const std::uint32_t first1 = std::bit_cast<std::uint32_t>(in1[0]), first2 = std::bit_cast<std::uint32_t>(in2[0]);
    const __m128i f1 = _mm_set1_epi32(static_cast<int>(first1)), f2 = _mm_set1_epi32(static_cast<int>(first2));
    const __m128i magnitude = _mm_set1_epi32(static_cast<int>(kMagnitudeBits));
    const __m128i largestFinite = _mm_set1_epi32(static_cast<int>(kInfinityBits - 1));
    __m128i differ1 = _mm_setzero_si128(), differ2 = _mm_setzero_si128(), nonFinite = _mm_setzero_si128();
    std::int64_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in1 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in2 + i));
        if constexpr (kZero1)
            differ1 = _mm_or_si128(differ1, _mm_xor_si128(a, f1));
        if constexpr (kZero2)
            differ2 = _mm_or_si128(differ2, _mm_xor_si128(b, f2));
        nonFinite = _mm_or_si128(nonFinite, _mm_cmpgt_epi32(_mm_and_si128(a, magnitude), largestFinite));
        nonFinite = _mm_or_si128(nonFinite, _mm_cmpgt_epi32(_mm_and_si128(b, magnitude), largestFinite));
    }
    std::uint32_t d1 = 0, d2 = 0;
    bool finite = _mm_movemask_epi8(nonFinite) == 0;
    for (; i < frames; ++i) {
        const std::uint32_t a = std::bit_cast<std::uint32_t>(in1[i]), b = std::bit_cast<std::uint32_t>(in2[i]);
        d1 |= a ^ first1;
        d2 |= b ^ first2;
        finite = finite && (a & kMagnitudeBits) < kInfinityBits && (b & kMagnitudeBits) < kInfinityBits;
    }
    const bool same1 = kZero1 && d1 == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(differ1, _mm_setzero_si128())) == 0xFFFF;
    const bool same2 = kZero2 && d2 == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(differ2, _mm_setzero_si128())) == 0xFFFF;
    return {same1 ? silenceOf(first1) : Silence::None, same2 ? silenceOf(first2) : Silence::None, finite};
}

bool isZero(float x) { return (std::bit_cast<std::uint32_t>(x) & kMagnitudeBits) == 0; }

// finiteFrames four frames at a time.
std::int64_t finiteFramesOf(const float* in1, const float* in2, std::int64_t frames)
{
    const __m128i magnitude = _mm_set1_epi32(static_cast<int>(kMagnitudeBits));
    const __m128i largestFinite = _mm_set1_epi32(static_cast<int>(kInfinityBits - 1));
    std::int64_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in1 + i)), magnitude);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in2 + i)), magnitude);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(a, largestFinite), _mm_cmpgt_epi32(b, largestFinite))))
            break;
    }
    return i + finiteFrames(in1 + i, in2 + i, frames - i);
}

}  // namespace

[[gnu::noinline]] std::int64_t runFinite(const StereoFrames& run)
{
    const std::int64_t finite = finiteFramesOf(run.in1, run.in2, run.frames);
    const StereoFrames part{run.state, run.gain, run.in1, run.in2, run.out1, run.out2, finite};
    if (finite < kFrameByFrame)
        runFrameByFrame(part);
    else
        runWavefront(part);
    return finite;
}

InputScan scanInput(const float* in1, const float* in2, std::int64_t frames)
{
    const bool zero1 = isZero(in1[0]), zero2 = isZero(in2[0]);
    if (zero1)
        return zero2 ? scan<true, true>(in1, in2, frames) : scan<true, false>(in1, in2, frames);
    return zero2 ? scan<false, true>(in1, in2, frames) : scan<false, false>(in1, in2, frames);
}

}  // namespace ombrel::dsp::sse2

#endif
