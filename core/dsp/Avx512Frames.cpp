#include "dsp/FrameKernels.h"

#if defined(OMBREL_X86_KERNELS)

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

// Why this file: on a CPU with AVX-512F, a long block runs at the pace of the
// recurrence instead of the multiplier. Each channel's eight sections sit in
// the eight lanes of one 512-bit register, lane k section k, and section k
// works on sample j - kSpacing * k at step j: within a step every lane is
// independent, and the hand-over from lane k - 1 to lane k, a shuffle across
// the register (5 cycles), comes from kSpacing steps back, so that it never
// waits. Each step then costs one multiply, one subtract and the forwarding
// between them on each channel's w, the recurrence, and the two channels
// overlap. The fill and the drain take kDepth steps, so short blocks stay on
// the AVX2 loop (kLongBlock in FrameKernels.h, chosen by measurement).
//
// Only the functions of this file use AVX-512, each through its own target
// attribute and all in namespace avx512, so the module still loads and runs
// on a CPU without it; no inline function shared with other files is
// compiled for AVX-512 here. AVX-512F has fused multiply-adds, but these
// loops use none, and the build forbids contraction anyway.
#define OMBREL_AVX512 gnu::target("avx512f")

// g++ 12's own AVX-512 intrinsics start from an undefined vector that it then
// warns may be used uninitialised (its bug 105593); nothing here is.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace ombrel::dsp::avx512 {

namespace {

constexpr int kSpacing = 3;                // steps between neighbouring sections
constexpr int kDepth = kSpacing * 7;       // steps from a sample entering section 0 to its leaving section 7
constexpr int kGroup = 8;                  // frames per input conversion and output narrowing
constexpr int kWrite = kDepth + kGroup - 1;  // the step after which frames 0 to 7 are all out

// One channel's wavefront: its state, lane k section k, and its outputs.
struct Channel {
    __m512d p, q;        // w[n-2], w[n-1]
    __m512d y1, y2, y3;  // every section's output one, two and three steps back
    __m512d out;         // section 7's outputs of the last eight steps, the newest in lane 7
};

// Lane k of channel c in StereoState's pairs: 2 * pairOf(k) + c.
[[OMBREL_AVX512]] inline __m512i stateLanes(int c)
{
    return _mm512_setr_epi64(0 + c, 4 + c, 8 + c, 12 + c, 2 + c, 6 + c, 10 + c, 14 + c);
}

// The state is aligned to 32 bytes only, so its loads and stores here are
// unaligned ones.
[[OMBREL_AVX512]] inline void load(Channel& ch, const StereoState& s, int c)
{
    ch.p = _mm512_permutex2var_pd(_mm512_loadu_pd(s.older), stateLanes(c), _mm512_loadu_pd(s.older + 8));
    ch.q = _mm512_permutex2var_pd(_mm512_loadu_pd(s.newer), stateLanes(c), _mm512_loadu_pd(s.newer + 8));
    ch.y1 = ch.y2 = ch.y3 = ch.out = _mm512_setzero_pd();
}

// StereoState's pairs from the two channels' lanes: the inverse of stateLanes.
[[OMBREL_AVX512]] inline void storePairs(double* pairs, __m512d channel1, __m512d channel2)
{
    _mm512_storeu_pd(pairs, _mm512_permutex2var_pd(channel1, _mm512_setr_epi64(0, 8, 4, 12, 1, 9, 5, 13), channel2));
    _mm512_storeu_pd(pairs + 8,
                     _mm512_permutex2var_pd(channel1, _mm512_setr_epi64(2, 10, 6, 14, 3, 11, 7, 15), channel2));
}

// Section k's input at step j: lane 0 takes lane `lane` of x (the new
// sample, scaled), lane k > 0 takes lane k - 1 of the outputs kSpacing steps
// back.
[[OMBREL_AVX512]] inline __m512i inputLanes(int lane)
{
    return _mm512_setr_epi64(8 + lane, 0, 1, 2, 3, 4, 5, 6);
}

// One step on one channel: exactly the operations of AllpassCascade::section
// in each lane, each product rounded before it enters a sum.
[[OMBREL_AVX512]] inline void step(Channel& ch, __m512d x, __m512i lanes)
{
    // a1 q first: the recurrence waits on it, and the multiplier takes the
    // oldest work first.
    const __m512d a1q = _mm512_mul_pd(_mm512_set1_pd(AllpassCascade::a1), ch.q);
    const __m512d v = _mm512_permutex2var_pd(ch.y3, lanes, x);
    const __m512d t = _mm512_sub_pd(v, _mm512_mul_pd(_mm512_set1_pd(AllpassCascade::a2), ch.p));
    __m512d u = _mm512_mul_pd(_mm512_set1_pd(AllpassCascade::b2), ch.p);
    const __m512d w = _mm512_sub_pd(t, a1q);
    u = _mm512_sub_pd(u, _mm512_mul_pd(_mm512_set1_pd(AllpassCascade::b1), ch.q));
    const __m512d y = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(AllpassCascade::b0), w), u);
    ch.p = ch.q;
    ch.q = w;
    ch.y3 = ch.y2;
    ch.y2 = ch.y1;
    ch.y1 = y;
    ch.out = _mm512_permutex2var_pd(ch.out, _mm512_setr_epi64(1, 2, 3, 4, 5, 6, 7, 15), y);
}

// Eight frames' gains for each channel, read as the plain loop reads them:
// frame i channel 1, then channel 2, then frame i + 1.
struct GainGroup {
    __m256 g1, g2;
};

template <typename Gain>
[[OMBREL_AVX512]] inline GainGroup gainsAt(const Gain& gain, std::int64_t i)
{
    alignas(32) float g1[kGroup], g2[kGroup];
    for (int f = 0; f < kGroup; ++f) {
        g1[f] = gain.at(i + f);
        g2[f] = gain.at(i + f);
    }
    return {_mm256_load_ps(g1), _mm256_load_ps(g2)};
}

template <>
[[OMBREL_AVX512]] inline GainGroup gainsAt(const HeldGain& gain, std::int64_t)
{
    return {_mm256_set1_ps(gain.gain), _mm256_set1_ps(gain.gain)};
}

template <>
[[OMBREL_AVX512]] inline GainGroup gainsAt(const FrameGains& gain, std::int64_t i)
{
    const __m256 g = _mm256_loadu_ps(gain.gains + i);
    return {g, g};
}

// The output rule on the sixteen products of a group, both channels: a
// product whose exponent bits are all zero keeps its sign bit only.
template <typename Output>
[[OMBREL_AVX512]] inline __m512 written(__m512 products)
{
    if constexpr (std::is_same_v<Output, SubnormalAsZeroOutput>) {
        const __m512i bits = _mm512_castps_si512(products);
        const __mmask16 normal = _mm512_test_epi32_mask(bits, _mm512_set1_epi32(0x7F800000));
        const __m512i sign = _mm512_and_si512(bits, _mm512_set1_epi32(static_cast<int>(0x80000000u)));
        return _mm512_castsi512_ps(_mm512_mask_mov_epi32(sign, normal, bits));
    } else {
        return products;
    }
}

// Frames [i, i + count) of both channels from their collected outputs.
template <typename Output, typename Gain>
[[OMBREL_AVX512]] inline void writeGroup(const StereoFrames& run, const Gain& gain, std::int64_t i, int count,
                                         const Channel& c1, const Channel& c2)
{
    const __m256 y1 = _mm512_cvtpd_ps(c1.out), y2 = _mm512_cvtpd_ps(c2.out);
    if (count == kGroup) {
        const GainGroup g = gainsAt(gain, i);
        const __m512d both = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(_mm256_mul_ps(y1, g.g1))),
                                                _mm256_castps_pd(_mm256_mul_ps(y2, g.g2)), 1);
        const __m512 products = written<Output>(_mm512_castpd_ps(both));
        _mm256_storeu_ps(run.out1 + i, _mm512_castps512_ps256(products));
        _mm256_storeu_ps(run.out2 + i, _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(products), 1)));
        return;
    }
    alignas(32) float f1[kGroup], f2[kGroup];
    _mm256_store_ps(f1, y1);
    _mm256_store_ps(f2, y2);
    for (int f = 0; f < count; ++f) {
        run.out1[i + f] = Output::written(f1[f] * gain.at(i + f));
        run.out2[i + f] = Output::written(f2[f] * gain.at(i + f));
    }
}

// Both channels' wavefronts, the block's starting state and the final state
// as each section hands it back.
struct Wavefront {
    Channel c1, c2;
    __m512d startP1, startQ1, startP2, startQ2;
    __m512d finalP1, finalQ1, finalP2, finalQ2;
};

[[OMBREL_AVX512]] inline __m512d scaled(float x)
{
    return _mm512_set1_pd(static_cast<double>(x) * AllpassCascade::K);
}

// Step j at the block's edges: section k takes the block's starting state
// at step kSpacing * k, when the block's first sample reaches it, and hands
// back its state after step frames - 1 + kSpacing * k, when it has taken the
// last; until then it computes on whatever reaches it, and no mask slows
// the steps in between. Fed nothing past the last frame.
template <typename Output, typename Gain>
[[OMBREL_AVX512]] inline void edgeStep(Wavefront& f, const StereoFrames& run, const Gain& gain, std::int64_t j)
{
    if (j % kSpacing == 0 && j <= kDepth) {
        const auto starting = static_cast<__mmask8>(1u << (j / kSpacing));
        f.c1.p = _mm512_mask_mov_pd(f.c1.p, starting, f.startP1);
        f.c1.q = _mm512_mask_mov_pd(f.c1.q, starting, f.startQ1);
        f.c2.p = _mm512_mask_mov_pd(f.c2.p, starting, f.startP2);
        f.c2.q = _mm512_mask_mov_pd(f.c2.q, starting, f.startQ2);
    }
    const bool input = j < run.frames;
    step(f.c1, input ? scaled(run.in1[j]) : _mm512_setzero_pd(), inputLanes(0));
    step(f.c2, input ? scaled(run.in2[j]) : _mm512_setzero_pd(), inputLanes(0));
    const std::int64_t past = j - (run.frames - 1);
    if (past >= 0 && past % kSpacing == 0 && past <= kDepth) {
        const auto finished = static_cast<__mmask8>(1u << (past / kSpacing));
        f.finalP1 = _mm512_mask_mov_pd(f.finalP1, finished, f.c1.p);
        f.finalQ1 = _mm512_mask_mov_pd(f.finalQ1, finished, f.c1.q);
        f.finalP2 = _mm512_mask_mov_pd(f.finalP2, finished, f.c2.p);
        f.finalQ2 = _mm512_mask_mov_pd(f.finalQ2, finished, f.c2.q);
    }
    if (j >= kWrite && (j - kWrite) % kGroup == 0) {
        const std::int64_t i = j - kWrite;
        writeGroup<Output>(run, gain, i, static_cast<int>(std::min<std::int64_t>(kGroup, run.frames - i)), f.c1, f.c2);
    }
}

template <int i>
[[OMBREL_AVX512]] inline void groupStep(Wavefront& f, __m512d x1, __m512d x2)
{
    step(f.c1, x1, inputLanes(i));
    step(f.c2, x2, inputLanes(i));
}

// Steps 8g to 8g + 7, inside the block: eight frames of each channel
// converted at once, and frames 8g - 24 to 8g - 17 written after the fifth.
template <typename Output, typename Gain>
[[OMBREL_AVX512]] inline void groupSteps(Wavefront& f, const StereoFrames& run, const Gain& gain, std::int64_t j)
{
    const __m512d k = _mm512_set1_pd(AllpassCascade::K);
    const __m512d x1 = _mm512_mul_pd(_mm512_cvtps_pd(_mm256_loadu_ps(run.in1 + j)), k);
    const __m512d x2 = _mm512_mul_pd(_mm512_cvtps_pd(_mm256_loadu_ps(run.in2 + j)), k);
    groupStep<0>(f, x1, x2);
    groupStep<1>(f, x1, x2);
    groupStep<2>(f, x1, x2);
    groupStep<3>(f, x1, x2);
    groupStep<4>(f, x1, x2);
    writeGroup<Output>(run, gain, j + 4 - kWrite, kGroup, f.c1, f.c2);
    groupStep<5>(f, x1, x2);
    groupStep<6>(f, x1, x2);
    groupStep<7>(f, x1, x2);
}

// Runs a block of finite frames, at least kLongBlock of them.
template <typename Output, typename Gain>
[[OMBREL_AVX512]] void runWavefront(const StereoFrames& block, Gain gain)
{
    const StereoFrames run = block;  // a copy, which stores to the outputs cannot change
    Wavefront f;
    load(f.c1, run.state, 0);
    load(f.c2, run.state, 1);
    f.startP1 = f.finalP1 = f.c1.p, f.startQ1 = f.finalQ1 = f.c1.q;
    f.startP2 = f.finalP2 = f.c2.p, f.startQ2 = f.finalQ2 = f.c2.q;
    // Until every section has started; then in groups while no section
    // ends; then to the step that writes the last frame.
    std::int64_t j = 0;
    for (; j < 3 * kGroup; ++j)
        edgeStep<Output>(f, run, gain, j);
    for (; j + kGroup < run.frames; j += kGroup)
        groupSteps<Output>(f, run, gain, j);
    for (const std::int64_t last = (run.frames - 1) / kGroup * kGroup + kWrite; j <= last; ++j)
        edgeStep<Output>(f, run, gain, j);
    storePairs(run.state.older, f.finalP1, f.finalP2);
    storePairs(run.state.newer, f.finalQ1, f.finalQ2);
}

// finiteFrames sixteen frames at a time.
[[OMBREL_AVX512]] std::int64_t finiteFramesOf(const float* in1, const float* in2, std::int64_t frames)
{
    const __m512i magnitude = _mm512_set1_epi32(static_cast<int>(kMagnitudeBits));
    const __m512i largestFinite = _mm512_set1_epi32(static_cast<int>(kInfinityBits - 1));
    std::int64_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        const __m512i a = _mm512_and_si512(_mm512_loadu_si512(in1 + i), magnitude);
        const __m512i b = _mm512_and_si512(_mm512_loadu_si512(in2 + i), magnitude);
        if (const __mmask16 lanes = _mm512_cmpgt_epu32_mask(_mm512_max_epu32(a, b), largestFinite))
            return i + std::countr_zero(static_cast<unsigned>(lanes));
    }
    return i + finiteFrames(in1 + i, in2 + i, frames - i);
}

struct LongBlock {
    const StereoFrames& run;
    template <typename Gain, typename Output>
    [[OMBREL_AVX512]] void operator()(Gain gain, Output) const
    {
        runWavefront<Output>(run, gain);
    }
};

}  // namespace

[[gnu::noinline, OMBREL_AVX512]] std::int64_t runFinite(const StereoFrames& run)
{
    const std::int64_t finite = finiteFramesOf(run.in1, run.in2, run.frames);
    if (finite < kLongBlock)
        avx2::runFiniteBlock(part(run, 0, finite));
    else
        withFirstFrames<LongBlock>(run, finite);
    return finite;
}

[[gnu::noinline, OMBREL_AVX512]] void runFiniteBlock(const StereoFrames& run)
{
    withFrameWriters(run, LongBlock{run});
}

}  // namespace ombrel::dsp::avx512

#endif
