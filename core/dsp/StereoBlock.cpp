#include "dsp/StereoBlock.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "dsp/FloatingPointMode.h"
#include "dsp/FrameKernels.h"
#include "dsp/RestingBlock.h"

namespace ombrel::dsp {

namespace {

using FrameLoop = void (*)(const StereoFrames&);

FrameLoop frameLoopFor(BlockPath path)
{
#if defined(OMBREL_X86_KERNELS)
    if (path == BlockPath::Avx2 && isSupported(BlockPath::Avx2))
        return runAvx2Frames;
    if (path == BlockPath::Sse2)
        return runSse2Frames;
#else
    (void)path;
#endif
    return runPlainFrames;
}

// True if writing `out` frame by frame would change samples of `in` before
// the plain loop reads them: `out` starts inside `in`, past its start. The
// faster paths read ahead of what they write, so such a block runs the plain
// loop. The very same buffer and buffers that do not overlap are fine.
bool writesAhead(const float* out, const float* in, std::int64_t frames)
{
    const auto o = reinterpret_cast<std::uintptr_t>(out);
    const auto i = reinterpret_cast<std::uintptr_t>(in);
    return o > i && o < i + sizeof(float) * static_cast<std::uintptr_t>(frames);
}

bool writesAhead(const StereoFrames& run)
{
    return writesAhead(run.out1, run.in1, run.frames) ||
           writesAhead(run.out1, run.in2, run.frames) ||
           writesAhead(run.out2, run.in1, run.frames) ||
           writesAhead(run.out2, run.in2, run.frames);
}

bool restsAtPositiveZero(const std::optional<float>& y)
{
    return y && std::bit_cast<std::uint32_t>(*y) == 0;
}

// The number of frames before the first one with a NaN or an infinity in
// either channel; `frames` if there is none.
std::int64_t finiteFrames(const float* in1, const float* in2, std::int64_t frames)
{
    constexpr std::uint32_t exponent = 0x7F800000;
    for (std::int64_t i = 0; i < frames; ++i)
        if ((std::bit_cast<std::uint32_t>(in1[i]) & exponent) == exponent ||
            (std::bit_cast<std::uint32_t>(in2[i]) & exponent) == exponent)
            return i;
    return frames;
}

constexpr std::int64_t kChunkFrames = 8192;

// A stretch of frames whose only non-finite samples, if any, are in its
// last frame.
void processStretch(BlockPath path, const StereoFrames& run)
{
    const RestingChannels resting = findRestingChannels(run);
    if (resting.y1 && resting.y2) {
        writeRestingBlock(run, *resting.y1, *resting.y2);
        return;
    }
    // A silent channel resting at output +0.0 gives exactly what a fresh
    // cascade gives for +0.0 input, and a fresh cascade stays all zero, so it
    // is filtered in place of the rested one: the same bits, without the
    // subnormal arithmetic that is slow on many CPUs.
    AllpassCascade fresh;
    const StereoFrames filtered{restsAtPositiveZero(resting.y1) ? fresh : run.cascade1,
                                restsAtPositiveZero(resting.y2) ? fresh : run.cascade2,
                                run.gain,
                                run.in1,
                                run.in2,
                                run.out1,
                                run.out2,
                                run.frames};
    frameLoopFor(path)(filtered);
}

}  // namespace

void processBlock(BlockPath path, AllpassCascade& cascade1, AllpassCascade& cascade2,
                  const std::atomic<float>& gain, const float* const* inputs,
                  float* const* outputs, std::int32_t sampleFrames)
{
    if (sampleFrames <= 0)
        return;
    const StereoFrames run{cascade1,   cascade2,   gain,      inputs[0],
                           inputs[1],  outputs[0], outputs[1], sampleFrames};
    // Everything that does arithmetic is out of line, after the mode switch.
    const DefaultFloatingPointMode ieeeMode;
    if (writesAhead(run)) {
        runPlainFrames(run);  // processSample restarts a non-finite cascade itself
        return;
    }
    // The frame loops filter without looking at the state, so the block is
    // cut after every frame with a NaN or an infinity, and a cascade left
    // non-finite starts again from zero before the next frame. Long blocks go
    // in chunks, each scanned and rested on its own; the counts and offsets
    // are 64-bit, so even the largest frame count cannot overflow them.
    const std::int64_t frames = sampleFrames;
    for (std::int64_t chunk = 0; chunk < frames; chunk += kChunkFrames) {
        const std::int64_t end = std::min(frames, chunk + kChunkFrames);
        for (std::int64_t start = chunk; start < end;) {
            cascade1.restartIfNotFinite();
            cascade2.restartIfNotFinite();
            const std::int64_t left = end - start;
            const std::int64_t finite = finiteFrames(run.in1 + start, run.in2 + start, left);
            const std::int64_t length = finite < left ? finite + 1 : left;
            processStretch(path, {cascade1, cascade2, gain, run.in1 + start, run.in2 + start,
                                  run.out1 + start, run.out2 + start, length});
            start += length;
        }
    }
}

void processBlock(AllpassCascade& cascade1, AllpassCascade& cascade2,
                  const std::atomic<float>& gain, const float* const* inputs,
                  float* const* outputs, std::int32_t sampleFrames)
{
    processBlock(fastestPath(), cascade1, cascade2, gain, inputs, outputs, sampleFrames);
}

}  // namespace ombrel::dsp
