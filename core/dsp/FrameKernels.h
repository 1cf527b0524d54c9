#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "dsp/Bits.h"
#include "dsp/GainSource.h"
#include "dsp/OutputRule.h"
#include "dsp/StereoState.h"

#if defined(__x86_64__) || defined(__i386__)
#define OMBREL_X86_KERNELS 1
#include <emmintrin.h>
#endif

namespace ombrel::dsp {

// One block for a frame loop: the state, the gain, the four channel buffers,
// a frame count above zero and the rule for the output floats. The caller has set the default floating-point
// mode and checked that the buffers allow the loops' order of reads and
// writes (StereoBlock.cpp).
struct StereoFrames {
    StereoState& state;
    GainSource gain;
    // Channel 1's buffers, then channel 2's: a compiler that copies the two
    // input pointers from a host's array at once, with one wide load of two
    // stores, waits for the stores to land.
    const float* in1;
    float* out1;
    const float* in2;
    float* out2;
    std::int64_t frames;
    OutputRule output;
};

// The frame loops' readers of each kind of gain source, all with one
// member: at(i), the gain for an output sample of frame i (counted from the
// run's start), called once for each output sample in the order the samples
// are written.
struct HeldGain {
    float gain;
    float at(std::int64_t) const { return gain; }
};
struct FrameGains {
    const float* gains;
    float at(std::int64_t i) const { return gains[i]; }
};
struct LiveGain {
    const std::atomic<float>* gain;
    float at(std::int64_t) const { return gain->load(std::memory_order_relaxed); }
};

// The output rules as the frame loops apply them to each product of a
// filtered sample and its gain: written(x) is the float to store for x, on
// one float or on four. SubnormalAsZero works on the bits, so it gives the
// same floats whatever mode the thread's floating-point unit is in: a float
// whose exponent bits are all zero keeps only its sign bit.
struct DefinedOutput {
    static float written(float x) { return x; }
#if defined(OMBREL_X86_KERNELS)
    static __m128 written(__m128 x) { return x; }
#endif
};
struct SubnormalAsZeroOutput {
    static float written(float x)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        if ((bits & kExponentBits) == 0)
            bits &= kSignBit;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
#if defined(OMBREL_X86_KERNELS)
    static __m128 written(__m128 x)
    {
        const __m128i bits = _mm_castps_si128(x);
        const __m128i subnormal = _mm_cmpeq_epi32(_mm_and_si128(bits, _mm_set1_epi32(kExponentBits)), _mm_setzero_si128());
        const __m128i cleared = _mm_andnot_si128(_mm_set1_epi32(static_cast<int>(kSignBit)), subnormal);
        return _mm_castsi128_ps(_mm_andnot_si128(cleared, bits));
    }
#endif

private:
    static constexpr std::uint32_t kExponentBits = 0x7F800000, kSignBit = 0x80000000;
};

// Calls run(gain, output) with the reader of the block's gain source and its
// output rule, each a type of its own, so that a frame loop compiled for
// them tests neither. Always inlined, so that a frame loop compiled for
// another instruction set is inlined into its caller through them.
template <typename Output, typename Run>
[[gnu::always_inline]] inline void withGainReader(const StereoFrames& frames, Output output, Run& run)
{
    switch (frames.gain.kind()) {
    case GainSource::Kind::Held: return run(HeldGain{frames.gain.heldGain()}, output);
    case GainSource::Kind::PerFrame: return run(FrameGains{frames.gain.frameGains()}, output);
    case GainSource::Kind::Live: return run(LiveGain{&frames.gain.liveGain()}, output);
    }
}

template <typename Run>
[[gnu::always_inline]] inline void withFrameWriters(const StereoFrames& frames, Run run)
{
    if (frames.output == OutputRule::SubnormalAsZero)
        withGainReader(frames, SubnormalAsZeroOutput{}, run);
    else
        withGainReader(frames, DefinedOutput{}, run);
}

// The frames from `start` on, `frames` of them.
inline StereoFrames part(const StereoFrames& run, std::int64_t start, std::int64_t frames)
{
    return {run.state, run.gain.from(start), run.in1 + start, run.out1 + start, run.in2 + start, run.out2 + start,
            frames, run.output};
}

// withFrameWriters with a Loop{frames} on the block's first `count` frames:
// on the block itself where that is all of it, as a copy would be read back
// before its stores had landed.
template <typename Loop>
[[gnu::always_inline]] inline void withFirstFrames(const StereoFrames& block, std::int64_t count)
{
    if (count == block.frames) {
        withFrameWriters(block, Loop{block});
    } else {
        const StereoFrames first = part(block, 0, count);
        withFrameWriters(first, Loop{first});
    }
}

// What a block's input holds, as far as the block routine cares.
enum class Silence : std::uint8_t { None, PositiveZero, NegativeZero };
struct InputScan {
    Silence silence1 = Silence::None, silence2 = Silence::None;  // every sample +0.0, or every one -0.0
    bool finite = true;  // no NaN and no infinity in either channel
};

// The silence of a channel all of whose samples have the bits `first`.
constexpr Silence silenceOf(std::uint32_t first)
{
    return first == 0 ? Silence::PositiveZero : first == 0x80000000u ? Silence::NegativeZero : Silence::None;
}
constexpr std::uint32_t kMagnitudeBits = 0x7FFFFFFF, kInfinityBits = 0x7F800000;
// +0.0 or -0.0.
inline bool isZero(float x) { return (ombrel::bitCast<std::uint32_t>(x) & kMagnitudeBits) == 0; }

// The frames before the first one with a NaN or an infinity in either
// channel; `frames` if there is none.
std::int64_t finiteFrames(const float* in1, const float* in2, std::int64_t frames);

// For each instruction set the frame loops behind processBlock and its input
// scan. Each frame loop gives exactly the bits of the plain one and leaves the
// state where the plain one leaves it. It reads the gain for every output
// sample, in frame order, channel 1 before channel 2, and reads every input
// sample before it writes any output of that frame or a later one. A
// non-finite state never reaches a frame loop.
//
// runFinite runs the frames before the first one with a NaN or an infinity in
// either channel, or all of them, and returns how many it ran; the caller runs
// that frame with runFrameByFrame, which looks at nothing, and restarts a
// cascade it leaves non-finite before the next frame. runFiniteBlock runs
// every frame of a block its caller has already scanned and found free of
// NaNs and infinities, without a scan of its own.
namespace plain {  // one sample at a time through AllpassCascade
std::int64_t runFinite(const StereoFrames& run);
void runFrameByFrame(const StereoFrames& run);  // also its runFiniteBlock
InputScan scanInput(const float* in1, const float* in2, std::int64_t frames);
// Through AllpassCascade::processSample, which restarts a non-finite cascade
// before each sample: for a block that cannot be cut.
void runFramesRestarting(const StereoFrames& run);
}  // namespace plain
#if defined(OMBREL_X86_KERNELS)
namespace sse2 {
std::int64_t runFinite(const StereoFrames& run);
void runFiniteBlock(const StereoFrames& run);
void runFrameByFrame(const StereoFrames& run);
InputScan scanInput(const float* in1, const float* in2, std::int64_t frames);
}  // namespace sse2
namespace avx2 {  // only on CPUs with AVX2
std::int64_t runFinite(const StereoFrames& run);
void runFiniteBlock(const StereoFrames& run);
void runFrameByFrame(const StereoFrames& run);
InputScan scanInput(const float* in1, const float* in2, std::int64_t frames);
}  // namespace avx2
namespace avx512 {  // only on CPUs with AVX-512F, and only for long blocks: shorter ones run avx2's
// From this length on the AVX-512F loop is faster than the AVX2 one
// (measured: bench/). Both take a block at least this long.
constexpr std::int64_t kLongBlock = 56;
std::int64_t runFinite(const StereoFrames& run);
void runFiniteBlock(const StereoFrames& run);
}  // namespace avx512
#endif

}  // namespace ombrel::dsp
