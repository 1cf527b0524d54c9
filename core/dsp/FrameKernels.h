#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#include "dsp/GainSource.h"
#include "dsp/StereoState.h"

#if defined(__x86_64__) || defined(__i386__)
#define OMBREL_X86_KERNELS 1
#endif

namespace ombrel::dsp {

// One block for a frame loop: the state, the gain, the four channel buffers
// and a frame count above zero. The caller has set the default floating-point
// mode and checked that the buffers allow the loops' order of reads and
// writes (StereoBlock.cpp).
struct StereoFrames {
    StereoState& state;
    GainSource gain;
    const float* in1;
    const float* in2;
    float* out1;
    float* out2;
    std::int64_t frames;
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

// Calls run(reader) with the reader of the source's kind.
template <typename Run>
void withGainReader(const GainSource& gain, Run run)
{
    switch (gain.kind()) {
    case GainSource::Kind::Held: return run(HeldGain{gain.heldGain()});
    case GainSource::Kind::PerFrame: return run(FrameGains{gain.frameGains()});
    case GainSource::Kind::Live: return run(LiveGain{&gain.liveGain()});
    }
}

// The frames from `start` on, `frames` of them.
inline StereoFrames part(const StereoFrames& run, std::int64_t start, std::int64_t frames)
{
    return {run.state, run.gain.from(start), run.in1 + start, run.in2 + start, run.out1 + start, run.out2 + start,
            frames};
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
constexpr bool isZero(float x) { return (std::bit_cast<std::uint32_t>(x) & kMagnitudeBits) == 0; }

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
// cascade it leaves non-finite before the next frame.
namespace plain {  // one sample at a time through AllpassCascade
std::int64_t runFinite(const StereoFrames& run);
void runFrameByFrame(const StereoFrames& run);
InputScan scanInput(const float* in1, const float* in2, std::int64_t frames);
// Through AllpassCascade::processSample, which restarts a non-finite cascade
// before each sample: for a block that cannot be cut.
void runFramesRestarting(const StereoFrames& run);
}  // namespace plain
#if defined(OMBREL_X86_KERNELS)
namespace sse2 {
std::int64_t runFinite(const StereoFrames& run);
void runFrameByFrame(const StereoFrames& run);
InputScan scanInput(const float* in1, const float* in2, std::int64_t frames);
}  // namespace sse2
namespace avx2 {  // only on CPUs with AVX2
std::int64_t runFinite(const StereoFrames& run);
void runFrameByFrame(const StereoFrames& run);
InputScan scanInput(const float* in1, const float* in2, std::int64_t frames);
}  // namespace avx2
#endif

}  // namespace ombrel::dsp
