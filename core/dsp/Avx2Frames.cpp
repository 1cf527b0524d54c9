#include "dsp/FrameKernels.h"

#if defined(OMBREL_X86_KERNELS)

#include <bit>
#include <cstring>
#include <utility>

#include <immintrin.h>

#include "dsp/Bits.h"

// Only the functions of this file use AVX2, each through its own target
// attribute and all in namespace avx2, so the module still loads and runs on a
// CPU with SSE2 alone; no inline function shared with other files is compiled
// for AVX2 here. AVX2 brings no fused multiply-add, and the build forbids
// contraction anyway.
#define OMBREL_AVX2 gnu::target("avx2")

namespace ombrel::dsp::avx2 {

namespace {

// Below this length a block runs frame by frame.
constexpr std::int64_t kFrameByFrame = 4;

// The wavefront. Register r holds sections r and r + 4 of both channels, in
// the lanes {channel 1 section r, channel 1 section r + 4, channel 2 section
// r, channel 2 section r + 4}. At step j section k works on sample
// j - delayOf(k), so within a step all sixteen recurrences are independent.
// Register r takes register r - 1's outputs of the step before, lane for lane;
// register 0 takes the new sample for section 0 and, for section 4, section
// 3's output of two steps before, both moved into place by one shuffle within
// the register's halves. The extra step of delay in the upper sections breaks
// the chain 0 -> 1 -> 2 -> 3 -> 0 that a delay of one would close every four
// steps, each register waiting for the whole of the one before it.
constexpr int kRegisters = 4;
constexpr int delayOf(int section) { return section < 4 ? section : section + 1; }
constexpr int kDepth = delayOf(7);  // steps from a sample entering section 0 to its leaving section 7
// The section that starts on this block's first sample at step j, or -1.
constexpr int sectionStartingAt(int j) { return j < 4 ? j : j == 4 ? -1 : j - 1; }

// Every access to a Wavefront names its register by a constant, so that the
// compiler can keep all of it in registers.
struct Wavefront {
    __m256d p[kRegisters];  // w[n-2]
    __m256d q[kRegisters];  // w[n-1]
    __m256d y[kRegisters];  // each section's latest output
    __m256d y3;             // register 3's outputs of the step before, for section 4
};

// Between the register lanes above and StereoState's pairs {channel 1,
// channel 2} of sections r and r + 4: lanes 1 and 2 trade places.
[[OMBREL_AVX2]] inline __m256d tradeMiddleLanes(__m256d x)
{
    return _mm256_permute4x64_pd(x, _MM_SHUFFLE(3, 1, 2, 0));
}

// The coefficients of a section, each in all four lanes, at the offsets the
// instructions below name. They are multiplied in straight from memory: the
// loops have no registers to spare for five coefficients.
struct alignas(32) SectionCoefficients {
    double a2[4], b2[4], a1[4], b1[4], b0[4];  // at 0, 32, 64, 96, 128
};
constexpr SectionCoefficients kSectionCoefficients{
    {AllpassCascade::a2, AllpassCascade::a2, AllpassCascade::a2, AllpassCascade::a2},
    {AllpassCascade::b2, AllpassCascade::b2, AllpassCascade::b2, AllpassCascade::b2},
    {AllpassCascade::a1, AllpassCascade::a1, AllpassCascade::a1, AllpassCascade::a1},
    {AllpassCascade::b1, AllpassCascade::b1, AllpassCascade::b1, AllpassCascade::b1},
    {AllpassCascade::b0, AllpassCascade::b0, AllpassCascade::b0, AllpassCascade::b0}};

// One section on four lanes, as instructions on the operands named: with the
// older state in p, the newer in q and the input in v, it leaves
// y = b0 w + u in y and w = t - a1 q in p, where t = v - a2 p and
// u = b2 p - b1 q; each product is rounded before it enters a sum. v and u
// are used up. Written out so that the compiler neither starts later
// sections' products early nor spills the state to make room for them.
#define OMBREL_SECTION(v, p, q, y)                   \
    "vmulpd 32(%[c]), %[" #p "], %[u]\n\t"           \
    "vmulpd (%[c]), %[" #p "], %[" #p "]\n\t"        \
    "vsubpd %[" #p "], %[" #v "], %[" #v "]\n\t"     \
    "vmulpd 64(%[c]), %[" #q "], %[" #p "]\n\t"      \
    "vsubpd %[" #p "], %[" #v "], %[" #p "]\n\t"     \
    "vmulpd 96(%[c]), %[" #q "], %[" #v "]\n\t"      \
    "vsubpd %[" #v "], %[u], %[u]\n\t"               \
    "vmulpd 128(%[c]), %[" #p "], %[" #v "]\n\t"     \
    "vaddpd %[u], %[" #v "], %[" #y "]\n\t"

// Returns y and leaves w in place of p, which it no longer needs.
[[OMBREL_AVX2]] inline __m256d section(__m256d v, __m256d& p, __m256d q)
{
    __m256d u, y;
    asm volatile(OMBREL_SECTION(v, p, q, y)
                 : [v] "+x"(v), [p] "+x"(p), [u] "=&x"(u), [y] "=x"(y)
                 : [q] "x"(q), [c] "r"(&kSectionCoefficients), "m"(kSectionCoefficients));
    return y;
}

template <int r>
[[OMBREL_AVX2]] inline void advance(Wavefront& f, __m256d v)
{
    f.y[r] = section(v, f.p[r], f.q[r]);
    std::swap(f.p[r], f.q[r]);  // a renaming: the compiler needs no move for it
}

// One step of registers kFirst to 3: the others have no sample of this
// block yet, or none left. x holds the new sample pair in lanes 0 and 2,
// scaled by K.
template <int kFirst = 0, int kLast = kRegisters - 1>
[[OMBREL_AVX2]] inline void step(Wavefront& f, __m256d x)
{
    const __m256d v0 = _mm256_shuffle_pd(x, f.y3, 0b0000);
    f.y3 = f.y[3];
    // From the last register down, so that y[r - 1] is still the previous step's.
    if constexpr (kFirst <= 3 && 3 <= kLast)
        advance<3>(f, f.y[2]);
    if constexpr (kFirst <= 2 && 2 <= kLast)
        advance<2>(f, f.y[1]);
    if constexpr (kFirst <= 1 && 1 <= kLast)
        advance<1>(f, f.y[0]);
    if constexpr (kFirst == 0)
        advance<0>(f, v0);
}

// Two neighbouring floats of a channel, through memcpy. Hosts align their
// buffers to a float and no more, so no channel pointer is cast to a wider
// type (g++'s _mm_load_sd, for one, reads a double through it); memcpy has
// no alignment or aliasing requirement and still compiles to one 64-bit load
// or store, the very one the intrinsics gave.
[[OMBREL_AVX2]] inline __m128 loadPair(const float* p)
{
    double pair;
    std::memcpy(&pair, p, sizeof pair);
    return _mm_castpd_ps(_mm_set_sd(pair));
}

// The floats of lanes 0 and 1 (kHalf 0) or 2 and 3 (kHalf 1) of x.
template <int kHalf>
[[OMBREL_AVX2]] inline void storePair(float* p, __m128 x)
{
    const __m128d d = _mm_castps_pd(x);
    const double pair = _mm_cvtsd_f64(kHalf == 0 ? d : _mm_unpackhi_pd(d, d));
    std::memcpy(p, &pair, sizeof pair);
}

// Frames i and i + 1 (with `two`) or frame i alone, as doubles times K in
// lanes {channel 1 frame i, channel 1 frame i + 1, channel 2 frame i,
// channel 2 frame i + 1}.
template <bool two>
[[OMBREL_AVX2]] inline __m256d scaledInput(const StereoFrames& run, std::int64_t i)
{
    __m128 a, b;
    if constexpr (two) {
        a = loadPair(run.in1 + i);
        b = loadPair(run.in2 + i);
    } else {
        a = _mm_load_ss(run.in1 + i);
        b = _mm_load_ss(run.in2 + i);
    }
    return _mm256_mul_pd(_mm256_cvtps_pd(_mm_movelh_ps(a, b)), _mm256_set1_pd(AllpassCascade::K));
}

// Frame i's output from section 7: lanes 1 and 3 of y.
template <typename Output, typename Gain>
[[OMBREL_AVX2]] inline void writeOutput(const StereoFrames& run, const Gain& gain, std::int64_t i, __m256d y)
{
    const __m128 narrowed = _mm256_cvtpd_ps(y);
    const float y1 = _mm_cvtss_f32(_mm_movehdup_ps(narrowed));
    const float y2 = _mm_cvtss_f32(_mm_permute_ps(narrowed, 3));
    run.out1[i] = Output::written(y1 * gain.at(i));
    run.out2[i] = Output::written(y2 * gain.at(i));
}

template <int r>
[[OMBREL_AVX2]] inline void load(Wavefront& f, const StereoState& s)
{
    f.p[r] = tradeMiddleLanes(_mm256_load_pd(s.older + 4 * r));
    f.q[r] = tradeMiddleLanes(_mm256_load_pd(s.newer + 4 * r));
    f.y[r] = _mm256_setzero_pd();
}

// Section k takes its lanes of the block's starting state.
template <int k>
[[OMBREL_AVX2]] inline void restore(Wavefront& f, const StereoState& s)
{
    constexpr int r = k % 4, lanes = k < 4 ? 0b0101 : 0b1010;
    f.p[r] = _mm256_blend_pd(f.p[r], tradeMiddleLanes(_mm256_load_pd(s.older + 4 * r)), lanes);
    f.q[r] = _mm256_blend_pd(f.q[r], tradeMiddleLanes(_mm256_load_pd(s.newer + 4 * r)), lanes);
}

// Section k has filtered the block's last sample: its lanes are its final state.
template <int k>
[[OMBREL_AVX2]] inline void keep(const Wavefront& f, StereoState& s)
{
    if constexpr (k >= 0) {
        constexpr int r = k % 4, pair = 2 * r + k / 4;
        const __m256d p = tradeMiddleLanes(f.p[r]), q = tradeMiddleLanes(f.q[r]);
        _mm_store_pd(s.older + 2 * pair, k < 4 ? _mm256_castpd256_pd128(p) : _mm256_extractf128_pd(p, 1));
        _mm_store_pd(s.newer + 2 * pair, k < 4 ? _mm256_castpd256_pd128(q) : _mm256_extractf128_pd(q, 1));
    }
}

// After step j = frames - 1 + m the section whose delay is m has just taken the
// last sample.
[[OMBREL_AVX2]] inline void keepFinished(const Wavefront& f, StereoState& s, std::int64_t m)
{
    switch (m) {
    case 0: keep<0>(f, s); break;
    case 1: keep<1>(f, s); break;
    case 2: keep<2>(f, s); break;
    case 3: keep<3>(f, s); break;
    case 5: keep<4>(f, s); break;
    case 6: keep<5>(f, s); break;
    case 7: keep<6>(f, s); break;
    case 8: keep<7>(f, s); break;
    default: break;
    }
}

// Steps 0 to kDepth, where the sections start one after the other. Register
// r starts at step r; in its upper lanes section r + 4 runs on whatever
// reaches it until its own start, and takes the block's starting state then,
// so no step needs a mask.
template <int j>
[[OMBREL_AVX2]] inline void fillStep(Wavefront& f, const StereoFrames& run)
{
    if constexpr (sectionStartingAt(j) >= 4)
        restore<sectionStartingAt(j)>(f, run.state);
    step<0, (j < kRegisters ? j : kRegisters - 1)>(f, j < run.frames ? scaledInput<false>(run, j) : _mm256_setzero_pd());
    if (j >= run.frames - 1)
        keepFinished(f, run.state, j - (run.frames - 1));
}

// Inlined into each reader's wavefront, which it shares: out of line, it
// would take the wavefront through memory.
template <int... j>
[[OMBREL_AVX2, gnu::always_inline]] inline void fill(Wavefront& f, const StereoFrames& run, std::integer_sequence<int, j...>)
{
    (fillStep<j>(f, run), ...);
}

// One step of the steady state in instructions, on sixteen registers: the
// thirteen that carry the wavefront from step to step, x, and two for work.
// The input pair is in lanes 0 and 2 (kLanes 0) or 1 and 3 (kLanes 5) of x:
// register 0's input into t, register 3's outputs kept in h, then the four
// registers from the last down, each taking the outputs of the one before it
// as its input; w takes the place of the older state. Left to schedule and
// allocate this itself, the compiler spills the state and lengthens the
// chains.
template <int kLanes>
[[OMBREL_AVX2]] inline void steadyStep(__m256d x, __m256d& y0, __m256d& y1, __m256d& y2, __m256d& y3, __m256d& h,
                                       __m256d& older0, __m256d& older1, __m256d& older2, __m256d& older3,
                                       __m256d newer0, __m256d newer1, __m256d newer2, __m256d newer3)
{
    __m256d u, t;
    asm("vshufpd %[lanes], %[h], %[x], %[t]\n\t"
        "vmovapd %[y3], %[h]\n\t"
        OMBREL_SECTION(y2, p3, q3, y3)
        OMBREL_SECTION(y1, p2, q2, y2)
        OMBREL_SECTION(y0, p1, q1, y1)
        OMBREL_SECTION(t, p0, q0, y0)
        : [y0] "+x"(y0), [y1] "+x"(y1), [y2] "+x"(y2), [y3] "+x"(y3), [h] "+x"(h),
          [p0] "+x"(older0), [p1] "+x"(older1), [p2] "+x"(older2), [p3] "+x"(older3),
          [u] "=&x"(u), [t] "=&x"(t)
        : [q0] "x"(newer0), [q1] "x"(newer1), [q2] "x"(newer2), [q3] "x"(newer3), [x] "x"(x),
          [lanes] "i"(kLanes), [c] "r"(&kSectionCoefficients), "m"(kSectionCoefficients));
}

// The gain for the output samples of two frames, in the lanes {frame i
// channel 1, frame i + 1 channel 1, frame i channel 2, frame i + 1 channel
// 2}: next(i), called for every pair of frames in turn.
template <typename Gain>
class GainLanes;

// A live gain, read for each output sample in the order the plain loop reads
// it: frame i channel 1, then channel 2, then frame i + 1. The reads are
// integer loads and compares, which leave the vector units to the sections;
// while the gain holds still, the same four lanes serve every pair of frames.
template <>
class GainLanes<LiveGain> {
public:
    explicit GainLanes(LiveGain gain) : gain_(*gain.gain) {}

    __m128 next(std::int64_t)
    {
        const std::uint32_t g0 = read(), g1 = read(), g2 = read(), g3 = read();
        const std::uint32_t held = ombrel::bitCast<std::uint32_t>(heldLanes_.gains[0]);
        if (((g0 ^ held) | (g1 ^ held) | (g2 ^ held) | (g3 ^ held)) == 0) [[likely]]
            return _mm_load_ps(heldLanes_.gains);
        changed_ = Lanes::of(g0, g2, g1, g3);
        heldLanes_ = Lanes::of(g3, g3, g3, g3);
        return _mm_load_ps(changed_.gains);
    }

private:
    struct alignas(16) Lanes {
        float gains[4];
        static Lanes of(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
        {
            return {{ombrel::bitCast<float>(a), ombrel::bitCast<float>(b), ombrel::bitCast<float>(c), ombrel::bitCast<float>(d)}};
        }
    };

    std::uint32_t read() const { return ombrel::bitCast<std::uint32_t>(gain_.load(std::memory_order_relaxed)); }

    const std::atomic<float>& gain_;
    Lanes heldLanes_{}, changed_{};  // heldLanes_: the last gain read, in every lane
};

// A held gain: the same lanes, from memory, for every pair.
template <>
class GainLanes<HeldGain> {
public:
    explicit GainLanes(HeldGain gain) : lanes_{gain.gain, gain.gain, gain.gain, gain.gain} {}
    __m128 next(std::int64_t) const { return _mm_load_ps(lanes_); }

private:
    alignas(16) float lanes_[4];
};

// A gain per frame: frames i and i + 1's, one 64-bit load, in both halves.
template <>
class GainLanes<FrameGains> {
public:
    explicit GainLanes(FrameGains gain) : gains_(gain.gains) {}
    __m128 next(std::int64_t i) const
    {
        double pair;
        std::memcpy(&pair, gains_ + i, sizeof pair);
        return _mm_castpd_ps(_mm_set1_pd(pair));
    }

private:
    const float* gains_;
};

// The steady state, two steps at a time, from step j to the last before
// `frames`; returns the next step.
template <typename Output, typename Gain>
[[OMBREL_AVX2]] std::int64_t runSteady(Wavefront& f, const StereoFrames& run, const Gain& gain, std::int64_t j)
{
    __m256d y0 = f.y[0], y1 = f.y[1], y2 = f.y[2], y3 = f.y[3], h = f.y3;
    __m256d p0 = f.p[0], p1 = f.p[1], p2 = f.p[2], p3 = f.p[3];
    __m256d q0 = f.q[0], q1 = f.q[1], q2 = f.q[2], q3 = f.q[3];
    GainLanes<Gain> gains(gain);
    // Register 3's outputs of the step before the pair, which hold section 7's
    // output of the frame before it; kept in memory, as no register is free.
    alignas(32) double waiting[4];
    _mm256_store_pd(waiting, y3);
    for (; j + 2 <= run.frames; j += 2) {
        const __m256d x = scaledInput<true>(run, j);
        steadyStep<0>(x, y0, y1, y2, y3, h, p0, p1, p2, p3, q0, q1, q2, q3);
        steadyStep<5>(x, y0, y1, y2, y3, h, q0, q1, q2, q3, p0, p1, p2, p3);
        // Frames j - kDepth - 1 and j - kDepth, from the step before this
        // pair and its first step, as {channel 1, channel 1, channel 2,
        // channel 2}. The second step's output waits for the next pair:
        // narrowed at once, it would hold scheduler entries while that
        // step's chains run, and slow the steps.
        const __m128 y = _mm256_cvtpd_ps(_mm256_shuffle_pd(_mm256_load_pd(waiting), h, 0b1111));
        _mm256_store_pd(waiting, y3);
        const __m128 products = Output::written(_mm_mul_ps(y, gains.next(j - kDepth - 1)));
        storePair<0>(run.out1 + j - kDepth - 1, products);
        storePair<1>(run.out2 + j - kDepth - 1, products);
    }
    writeOutput<Output>(run, gain, j - kDepth - 1, _mm256_load_pd(waiting));
    f.y[0] = y0, f.y[1] = y1, f.y[2] = y2, f.y[3] = y3, f.y3 = h;
    f.p[0] = p0, f.p[1] = p1, f.p[2] = p2, f.p[3] = p3;
    f.q[0] = q0, f.q[1] = q1, f.q[2] = q2, f.q[3] = q3;
    return j;
}

#undef OMBREL_SECTION

// Step frames - 1 + m, fed nothing: section sectionStartingAt(m) takes its
// last sample. Register r has finished both its sections after step
// frames - 1 + delayOf(r + 4).
template <int m, typename Output, typename Gain>
[[OMBREL_AVX2]] inline void drainStep(Wavefront& f, const StereoFrames& run, const Gain& gain)
{
    step<(m > delayOf(4) ? m - delayOf(4) : 0)>(f, _mm256_setzero_pd());
    keep<sectionStartingAt(m)>(f, run.state);
    writeOutput<Output>(run, gain, run.frames - 1 + m - kDepth, f.y[3]);
}

// Runs a block of finite frames, at least kFrameByFrame of them.
template <typename Output, typename Gain>
[[OMBREL_AVX2]] void runWavefront(const StereoFrames& block, Gain gain)
{
    // A copy, which the compiler keeps in registers: stores to the outputs
    // cannot change it.
    const StereoFrames run = block;
    Wavefront f;
    load<0>(f, run.state);
    load<1>(f, run.state);
    load<2>(f, run.state);
    load<3>(f, run.state);
    f.y3 = _mm256_setzero_pd();

    fill(f, run, std::make_integer_sequence<int, kDepth + 1>());
    if (run.frames <= kDepth + 1)
        writeOutput<Output>(run, gain, 0, f.y[3]);
    else {
        const std::int64_t j = runSteady<Output>(f, run, gain, kDepth + 1);
        if (j + 1 == run.frames) {
            step(f, scaledInput<false>(run, j));
            writeOutput<Output>(run, gain, j - kDepth, f.y[3]);
        }
        keep<0>(f, run.state);
    }
    const std::int64_t frames = run.frames;
    // The steps left after the last sample, frames to frames + kDepth - 1.
    switch (frames > kDepth ? 1 : kDepth + 2 - frames) {
    case 1: drainStep<1, Output>(f, run, gain); [[fallthrough]];
    case 2: drainStep<2, Output>(f, run, gain); [[fallthrough]];
    case 3: drainStep<3, Output>(f, run, gain); [[fallthrough]];
    case 4: drainStep<4, Output>(f, run, gain); [[fallthrough]];
    case 5: drainStep<5, Output>(f, run, gain); [[fallthrough]];
    case 6: drainStep<6, Output>(f, run, gain); [[fallthrough]];
    case 7: drainStep<7, Output>(f, run, gain); [[fallthrough]];
    case 8: drainStep<8, Output>(f, run, gain); break;
    default: break;
    }
}

// One section of both channels, channel 1 in the low lane.
[[OMBREL_AVX2]] inline __m128d sectionPair(__m128d v, __m128d p, __m128d q, __m128d& w)
{
    const __m128d t = _mm_sub_pd(v, _mm_mul_pd(_mm_set1_pd(AllpassCascade::a2), p));
    __m128d u = _mm_mul_pd(_mm_set1_pd(AllpassCascade::b2), p);
    w = _mm_sub_pd(t, _mm_mul_pd(_mm_set1_pd(AllpassCascade::a1), q));
    u = _mm_sub_pd(u, _mm_mul_pd(_mm_set1_pd(AllpassCascade::b1), q));
    return _mm_add_pd(_mm_mul_pd(_mm_set1_pd(AllpassCascade::b0), w), u);
}

// Each frame through the eight sections in turn, both channels side by side,
// the state left in memory: for the shortest blocks, where filling and
// draining the wavefront costs more than it saves. The SSE2 loop of the same
// name, in the AVX encoding, whose three operands save it a copy for every
// product.
template <typename Output, typename Gain>
[[OMBREL_AVX2]] void runEachFrame(const StereoFrames& run, Gain gain)
{
    double* const older = run.state.older;
    double* const newer = run.state.newer;
    for (std::int64_t i = 0; i < run.frames; ++i) {
        const __m128 x = _mm_unpacklo_ps(_mm_load_ss(run.in1 + i), _mm_load_ss(run.in2 + i));
        __m128d v = _mm_mul_pd(_mm_cvtps_pd(x), _mm_set1_pd(AllpassCascade::K));
        for (int k = 0; k < AllpassCascade::kSections; ++k) {
            double* const p = older + 2 * pairOf(k);
            double* const q = newer + 2 * pairOf(k);
            const __m128d newest = _mm_load_pd(q);
            __m128d w;
            v = sectionPair(v, _mm_load_pd(p), newest, w);
            _mm_store_pd(p, newest);
            _mm_store_pd(q, w);
        }
        const __m128 narrowed = _mm_cvtpd_ps(v);
        run.out1[i] = Output::written(_mm_cvtss_f32(narrowed) * gain.at(i));
        run.out2[i] = Output::written(_mm_cvtss_f32(_mm_movehdup_ps(narrowed)) * gain.at(i));
    }
}

// Accumulates, eight frames at a time, whether any sample differs from its
// channel's first (where that one is a zero) and the largest magnitude.
template <bool kZero1, bool kZero2>
[[OMBREL_AVX2]] InputScan scan(const float* in1, const float* in2, std::int64_t frames)
{
    const std::uint32_t first1 = ombrel::bitCast<std::uint32_t>(in1[0]), first2 = ombrel::bitCast<std::uint32_t>(in2[0]);
    const __m256i f1 = _mm256_set1_epi32(static_cast<int>(first1)), f2 = _mm256_set1_epi32(static_cast<int>(first2));
    const __m256i magnitude = _mm256_set1_epi32(static_cast<int>(kMagnitudeBits));
    __m256i differ1 = _mm256_setzero_si256(), differ2 = _mm256_setzero_si256(), largest = _mm256_setzero_si256();
    std::int64_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in1 + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in2 + i));
        if constexpr (kZero1)
            differ1 = _mm256_or_si256(differ1, _mm256_xor_si256(a, f1));
        if constexpr (kZero2)
            differ2 = _mm256_or_si256(differ2, _mm256_xor_si256(b, f2));
        largest = _mm256_max_epu32(largest, _mm256_max_epu32(_mm256_and_si256(a, magnitude), _mm256_and_si256(b, magnitude)));
    }
    const __m256i nonFinite = _mm256_cmpgt_epi32(largest, _mm256_set1_epi32(static_cast<int>(kInfinityBits - 1)));
    bool finite = _mm256_testz_si256(nonFinite, nonFinite);
    std::uint32_t d1 = 0, d2 = 0;
    for (; i < frames; ++i) {
        const std::uint32_t a = ombrel::bitCast<std::uint32_t>(in1[i]), b = ombrel::bitCast<std::uint32_t>(in2[i]);
        d1 |= a ^ first1;
        d2 |= b ^ first2;
        finite = finite && (a & kMagnitudeBits) < kInfinityBits && (b & kMagnitudeBits) < kInfinityBits;
    }
    const bool same1 = kZero1 && d1 == 0 && _mm256_testz_si256(differ1, differ1);
    const bool same2 = kZero2 && d2 == 0 && _mm256_testz_si256(differ2, differ2);
    return {same1 ? silenceOf(first1) : Silence::None, same2 ? silenceOf(first2) : Silence::None, finite};
}

// finiteFrames eight frames at a time.
[[OMBREL_AVX2]] std::int64_t finiteFramesOf(const float* in1, const float* in2, std::int64_t frames)
{
    const __m256i magnitude = _mm256_set1_epi32(static_cast<int>(kMagnitudeBits));
    const __m256i largestFinite = _mm256_set1_epi32(static_cast<int>(kInfinityBits - 1));
    std::int64_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in1 + i)), magnitude);
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in2 + i)), magnitude);
        const __m256i nonFinite = _mm256_cmpgt_epi32(_mm256_max_epu32(a, b), largestFinite);
        if (const int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(nonFinite)))
            return i + std::countr_zero(static_cast<unsigned>(lanes));
    }
    return i + finiteFrames(in1 + i, in2 + i, frames - i);
}

// The loops for a block's gain reader and output rule, as withFrameWriters
// calls them.
struct FiniteFrames {
    const StereoFrames& run;
    template <typename Gain, typename Output>
    [[OMBREL_AVX2]] void operator()(Gain gain, Output) const
    {
        if (run.frames < kFrameByFrame)
            runEachFrame<Output>(run, gain);
        else
            runWavefront<Output>(run, gain);
    }
};
struct EachFrame {
    const StereoFrames& run;
    template <typename Gain, typename Output>
    [[OMBREL_AVX2]] void operator()(Gain gain, Output) const
    {
        runEachFrame<Output>(run, gain);
    }
};

}  // namespace

[[gnu::noinline, OMBREL_AVX2]] std::int64_t runFinite(const StereoFrames& run)
{
    const std::int64_t finite = finiteFramesOf(run.in1, run.in2, run.frames);
    withFirstFrames<FiniteFrames>(run, finite);
    return finite;
}

[[gnu::noinline, OMBREL_AVX2]] void runFiniteBlock(const StereoFrames& run)
{
    withFrameWriters(run, FiniteFrames{run});
}

[[gnu::noinline, OMBREL_AVX2]] void runFrameByFrame(const StereoFrames& run)
{
    withFrameWriters(run, EachFrame{run});
}

[[OMBREL_AVX2]] InputScan scanInput(const float* in1, const float* in2, std::int64_t frames)
{
    const bool zero1 = isZero(in1[0]), zero2 = isZero(in2[0]);
    if (zero1)
        return zero2 ? scan<true, true>(in1, in2, frames) : scan<true, false>(in1, in2, frames);
    return zero2 ? scan<false, true>(in1, in2, frames) : scan<false, false>(in1, in2, frames);
}

}  // namespace ombrel::dsp::avx2

#endif
