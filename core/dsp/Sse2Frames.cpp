#include "dsp/FrameKernels.h"

#if defined(OMBREL_X86_KERNELS)

#include <algorithm>

#include <emmintrin.h>

#include "dsp/Bits.h"

namespace ombrel::dsp::sse2 {

namespace {

constexpr int kSections = AllpassCascade::kSections;

// Below this length a block runs frame by frame.
constexpr std::int64_t kFrameByFrame = 4;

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

// The rule on each product apart, in integer registers: the wavefront
// needs every vector register it has.
template <typename Gain, typename Output>
inline void writeOutput(float* out1, float* out2, Gain gain, Output, std::int64_t i, __m128d y)
{
    const __m128 narrowed = _mm_cvtpd_ps(y);
    const float y1 = _mm_cvtss_f32(narrowed);
    const float y2 = _mm_cvtss_f32(_mm_shuffle_ps(narrowed, narrowed, 1));
    out1[i] = Output::written(y1 * gain.at(i));
    out2[i] = Output::written(y2 * gain.at(i));
}

// The state stays in memory, and each section's pair is loaded and stored
// once per frame.
template <typename Gain, typename Output>
[[gnu::noinline]] void filterEachFrame(const StereoFrames& run, Gain gain, Output output)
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
        writeOutput(run.out1, run.out2, gain, output, i, v);
    }
}

// Half the cascade, four sections, both channels, register k holding section
// k of the half. The sections run as a wavefront: at step j section k works on
// sample j - k, taking section k - 1's output of step j - 1, so within a step
// the four sections are independent and overlap instead of waiting on each
// other. The pipeline fills and drains within each stretch of frames; during
// the first and the last three steps a section with no sample of the stretch
// is skipped. A whole cascade of eight would need more registers than SSE2
// has, so a block runs the first half over a stretch into a buffer, then the
// second half from it.
struct Half {
    __m128d p[4];  // w[n-2]
    __m128d q[4];  // w[n-1]
    __m128d y[4];  // each section's latest output
};
// Every access to a Half names its register by a constant, so that the
// compiler can keep it in registers.

template <int k>
inline void advance(Half& f, __m128d v, std::int64_t j, std::int64_t frames, bool edge)
{
    if (edge && (k > j || k <= j - frames))
        return;
    __m128d w;
    f.y[k] = section(v, f.p[k], f.q[k], w);
    f.p[k] = f.q[k];
    f.q[k] = w;
}

// From the last section down, so that y[k - 1] is still the previous step's.
template <bool kEdge>
inline void halfStep(Half& f, __m128d v0, std::int64_t j, std::int64_t frames)
{
    advance<3>(f, f.y[2], j, frames, kEdge);
    advance<2>(f, f.y[1], j, frames, kEdge);
    advance<1>(f, f.y[0], j, frames, kEdge);
    advance<0>(f, v0, j, frames, kEdge);
}

// Runs `frames` samples through the half, each taken from input(j) and its
// result handed to output(i, y) in order.
template <typename Input, typename Output>
inline void runHalf(Half& f, std::int64_t frames, Input input, Output output)
{
    std::int64_t j = 0;
    for (; j < 3; ++j)
        halfStep<true>(f, j < frames ? input(j) : _mm_setzero_pd(), j, frames);
    for (; j < frames; ++j) {
        halfStep<false>(f, input(j), j, frames);
        output(j - 3, f.y[3]);
    }
    for (; j < frames + 3; ++j) {
        halfStep<true>(f, _mm_setzero_pd(), j, frames);
        output(j - 3, f.y[3]);
    }
}

template <int k>
inline void load(Half& f, const StereoState& s, int first)
{
    f.p[k] = _mm_load_pd(s.older + 2 * pairOf(first + k));
    f.q[k] = _mm_load_pd(s.newer + 2 * pairOf(first + k));
}

template <int k>
inline void store(const Half& f, StereoState& s, int first)
{
    _mm_store_pd(s.older + 2 * pairOf(first + k), f.p[k]);
    _mm_store_pd(s.newer + 2 * pairOf(first + k), f.q[k]);
}

Half loadHalf(const StereoState& s, int first)
{
    Half f;
    load<0>(f, s, first), load<1>(f, s, first), load<2>(f, s, first), load<3>(f, s, first);
    return f;
}

void storeHalf(const Half& f, StereoState& s, int first)
{
    store<0>(f, s, first), store<1>(f, s, first), store<2>(f, s, first), store<3>(f, s, first);
}

constexpr std::int64_t kStretch = 256;  // frames per pass: the buffer stays in the first-level cache

template <typename Gain, typename Output>
[[gnu::noinline]] void runHalves(const StereoFrames& run, Gain gain, Output output)
{
    Half first = loadHalf(run.state, 0), second = loadHalf(run.state, 4);
    alignas(16) double middle[2 * kStretch];  // sections 3's outputs, {channel 1, channel 2}
    for (std::int64_t start = 0; start < run.frames; start += kStretch) {
        const std::int64_t frames = std::min(kStretch, run.frames - start);
        const float* const in1 = run.in1 + start;
        const float* const in2 = run.in2 + start;
        runHalf(
            first, frames, [=](std::int64_t j) { return scaledInput(in1, in2, j); },
            [&](std::int64_t i, __m128d y) { _mm_store_pd(middle + 2 * i, y); });
        runHalf(
            second, frames, [&](std::int64_t j) { return _mm_load_pd(middle + 2 * j); },
            [&](std::int64_t i, __m128d y) { writeOutput(run.out1, run.out2, gain, output, start + i, y); });
    }
    storeHalf(first, run.state, 0);
    storeHalf(second, run.state, 4);
}

// runHalves for withFirstFrames.
struct Halves {
    const StereoFrames& run;
    template <typename Gain, typename Output>
    void operator()(Gain gain, Output output) const
    {
        runHalves(run, gain, output);
    }
};

// Accumulates, four frames at a time, whether any sample differs from its
// channel's first (where that one is a zero) and whether any is non-finite.
template <bool kZero1, bool kZero2>
InputScan scan(const float* in1, const float* in2, std::int64_t frames)
{
    const std::uint32_t first1 = ombrel::bitCast<std::uint32_t>(in1[0]), first2 = ombrel::bitCast<std::uint32_t>(in2[0]);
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
        const std::uint32_t a = ombrel::bitCast<std::uint32_t>(in1[i]), b = ombrel::bitCast<std::uint32_t>(in2[i]);
        d1 |= a ^ first1;
        d2 |= b ^ first2;
        finite = finite && (a & kMagnitudeBits) < kInfinityBits && (b & kMagnitudeBits) < kInfinityBits;
    }
    const bool same1 = kZero1 && d1 == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(differ1, _mm_setzero_si128())) == 0xFFFF;
    const bool same2 = kZero2 && d2 == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(differ2, _mm_setzero_si128())) == 0xFFFF;
    return {same1 ? silenceOf(first1) : Silence::None, same2 ? silenceOf(first2) : Silence::None, finite};
}

// The block's first `count` frames, all finite.
void runFirstFrames(const StereoFrames& run, std::int64_t count)
{
    if (count < kFrameByFrame)
        runFrameByFrame(part(run, 0, count));
    else
        withFirstFrames<Halves>(run, count);
}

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
    runFirstFrames(run, finite);
    return finite;
}

[[gnu::noinline]] void runFiniteBlock(const StereoFrames& run)
{
    runFirstFrames(run, run.frames);
}

[[gnu::noinline]] void runFrameByFrame(const StereoFrames& run)
{
    withFrameWriters(run, [&](auto gain, auto output) { filterEachFrame(run, gain, output); });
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
