#include "dsp/StereoBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include "dsp/Bits.h"
#include "dsp/FloatingPointMode.h"
#include "dsp/FrameKernels.h"
#include "dsp/RestingBlock.h"

namespace ombrel::dsp {

namespace {

struct FrameLoops {
    std::int64_t (*runFinite)(const StereoFrames&);
    void (*runFiniteBlock)(const StereoFrames&);
    void (*runFrameByFrame)(const StereoFrames&);
    InputScan (*scan)(const float*, const float*, std::int64_t);
    // Loops for blocks of longFrom frames or more, if there are any.
    std::int64_t (*runLongFinite)(const StereoFrames&) = nullptr;
    void (*runLongFiniteBlock)(const StereoFrames&) = nullptr;
    std::int64_t longFrom = std::numeric_limits<std::int64_t>::max();
};

FrameLoops frameLoopsOn(BlockPath path)
{
#if defined(OMBREL_X86_KERNELS)
    if (path == BlockPath::Avx512 && isSupported(BlockPath::Avx512))
        return {avx2::runFinite,   avx2::runFiniteBlock,   avx2::runFrameByFrame, avx2::scanInput,
                avx512::runFinite, avx512::runFiniteBlock, avx512::kLongBlock};
    if (path == BlockPath::Avx2 && isSupported(BlockPath::Avx2))
        return {avx2::runFinite, avx2::runFiniteBlock, avx2::runFrameByFrame, avx2::scanInput};
    if (path == BlockPath::Sse2)
        return {sse2::runFinite, sse2::runFiniteBlock, sse2::runFrameByFrame, sse2::scanInput};
#else
    (void)path;
#endif
    return {plain::runFinite, plain::runFrameByFrame, plain::runFrameByFrame, plain::scanInput};
}

// Chosen once, when the module loads.
const FrameLoops kFrameLoops[] = {frameLoopsOn(BlockPath::Plain), frameLoopsOn(BlockPath::Sse2),
                                  frameLoopsOn(BlockPath::Avx2), frameLoopsOn(BlockPath::Avx512)};
const BlockPath kFastestPath = fastestPath();

// Blocks this short, as hosts send them that call frame by frame, go the
// shortest way when nothing needs the block routine's care.
constexpr std::int64_t kShortFrames = 4;

// Whether every sample of these few frames is finite and none is a zero, so
// that no channel can rest and no cascade can go non-finite.
bool allSounding(const float* in1, const float* in2, std::int64_t frames)
{
    bool sounding = true;
    for (std::int64_t i = 0; i < frames; ++i)
        for (const std::uint32_t x : {ombrel::bitCast<std::uint32_t>(in1[i]), ombrel::bitCast<std::uint32_t>(in2[i])})
            sounding &= (x & kMagnitudeBits) - 1 < kInfinityBits - 1;
    return sounding;
}

// Long blocks go in chunks, each scanned and rested on its own.
constexpr std::int64_t kChunkFrames = 8192;

// True if the buffers overlap so that the frame loops' order could give other
// bits than the plain loop's: an output that starts inside an input past its
// start (the loops read ahead of what they write), or two outputs that overlap
// without being the same buffer (the loops write a few frames of channel 1,
// then the same frames of channel 2). Such a block runs frame by frame.
bool needsFrameOrder(const float* in1, const float* in2, const float* out1, const float* out2, std::int64_t frames)
{
    const std::uintptr_t bytes = sizeof(float) * static_cast<std::uintptr_t>(frames);
    // Whether b starts inside a, past its start: a < b < a + bytes; as 0 or
    // 1, so that the six tests need no branches.
    const auto inside = [bytes](const float* a, const float* b) -> unsigned {
        return reinterpret_cast<std::uintptr_t>(b) - reinterpret_cast<std::uintptr_t>(a) - 1 < bytes - 1;
    };
    return (inside(in1, out1) | inside(in2, out1) | inside(in1, out2) | inside(in2, out2) | inside(out1, out2) |
            inside(out2, out1)) != 0;
}

bool needsFrameOrder(const StereoFrames& run)
{
    return needsFrameOrder(run.in1, run.in2, run.out1, run.out2, run.frames);
}

}  // namespace

// One processBlock call on one effect's cascades.
class BlockRoutine {
public:
    BlockRoutine(StereoCascades& cascades, const FrameLoops& loops) : c_(cascades), loops_(loops) {}

    // True if it has run the block: a short one whose samples all sound, or
    // all are one zero on channels known to rest for it, with nothing else
    // to take care of. Frame by frame it reads and writes in the plain
    // loop's order, whatever the buffers share.
    bool runShort(GainSource gain, const float* const* inputs, float* const* outputs, std::int64_t frames,
                  OutputRule output)
    {
        const StereoFrames block{c_.state_, gain, inputs[0], outputs[0], inputs[1], outputs[1], frames, output};
        if (c_.mayBeNonFinite_)
            return false;
        if (allSounding(block.in1, block.in2, block.frames)) {
            loops_.runFrameByFrame(block);
            forgetRests();
            return true;
        }
        // So that a host that calls frame by frame pays no more for silence
        // than for sound.
        const std::optional<float> y1 = knownRest(0, block.in1, frames), y2 = knownRest(1, block.in2, frames);
        if (!y1 || !y2)
            return false;
        writeRestingBlock(block, *y1, *y2);
        return true;
    }

    // Out of line, so that the short way stays short.
    [[gnu::noinline]] void run(GainSource gain, const float* const* inputs, float* const* outputs,
                               std::int64_t frames, OutputRule output)
    {
        const StereoFrames block{c_.state_, gain, inputs[0], outputs[0], inputs[1], outputs[1], frames, output};
        if (needsFrameOrder(block)) {
            plain::runFramesRestarting(block);
            forgetRests();
            c_.mayBeNonFinite_ = true;
            return;
        }
        for (std::int64_t start = 0; start < block.frames; start += kChunkFrames)
            runChunk(part(block, start, std::min(kChunkFrames, block.frames - start)));
    }

private:
    // Each channel on its own: a chained assignment is compiled as a copy of
    // the second, read back before its stores have landed.
    void forgetRests()
    {
        c_.rest_[0] = {};
        c_.rest_[1] = {};
    }

    // The frames before the first non-finite one, on the loop for the length.
    std::int64_t runFiniteFrames(const StereoFrames& run) const
    {
        return (run.frames >= loops_.longFrom ? loops_.runLongFinite : loops_.runFinite)(run);
    }

    // A block whose scan found no NaN and no infinity, all of it on the loop
    // for the length, without a second scan.
    void runFiniteBlock(const StereoFrames& run) const
    {
        (run.frames >= loops_.longFrom ? loops_.runLongFiniteBlock : loops_.runFiniteBlock)(run);
    }

    // The last block may have ended on a non-finite frame.
    void restartIfLeftNonFinite()
    {
        if (c_.mayBeNonFinite_)
            restartIfNotFinite(c_.state_);
        c_.mayBeNonFinite_ = false;
    }

    // Only a channel whose first sample is a zero can rest: for sound the
    // frame loops look for non-finite samples themselves.
    void runChunk(const StereoFrames& chunk)
    {
        restartIfLeftNonFinite();
        if (isZero(chunk.in1[0]) || isZero(chunk.in2[0])) {
            const InputScan scan = loops_.scan(chunk.in1, chunk.in2, chunk.frames);
            if (scan.finite) {
                runFinite(chunk, scan);
                return;
            }
        }
        forgetRests();
        // Cut after every frame with a NaN or an infinity, so that a cascade
        // that frame leaves non-finite starts again before the next one.
        for (std::int64_t start = runFiniteFrames(chunk); start < chunk.frames;
             start += runFiniteFrames(part(chunk, start, chunk.frames - start))) {
            // Frame `start` is the first with a NaN or an infinity.
            loops_.runFrameByFrame(part(chunk, start, 1));
            if (++start == chunk.frames) {
                c_.mayBeNonFinite_ = true;
                return;
            }
            restartIfNotFinite(c_.state_);
        }
    }

    void runFinite(const StereoFrames& run, const InputScan& scan)
    {
        const std::optional<float> y1 = restingOutput(0, scan.silence1), y2 = restingOutput(1, scan.silence2);
        if (y1 && y2) {
            writeRestingBlock(run, *y1, *y2);
            return;
        }
        if (restsAtPositiveZero(y1) || restsAtPositiveZero(y2))
            runBesideFresh(run, restsAtPositiveZero(y1), restsAtPositiveZero(y2));
        else
            runFiniteBlock(run);
        // A channel that did not rest has moved.
        if (!y1)
            c_.rest_[0] = {};
        if (!y2)
            c_.rest_[1] = {};
    }

    // The channel's resting output for these few samples, if they all have
    // the bits of one zero and the channel is known to rest for it.
    std::optional<float> knownRest(int channel, const float* in, std::int64_t frames) const
    {
        if (!isZero(in[0]) || std::memcmp(in, in + 1, sizeof(float) * static_cast<std::size_t>(frames - 1)) != 0)
            return std::nullopt;
        const ChannelRest& rest = c_.rest_[channel];
        const int sign = std::signbit(in[0]);
        return rest.proven[sign] ? std::optional<float>(rest.output[sign]) : std::nullopt;
    }

    static bool restsAtPositiveZero(const std::optional<float>& y)
    {
        return y && ombrel::bitCast<std::uint32_t>(*y) == 0;
    }

    // A channel resting at output +0.0 gives exactly what a fresh cascade
    // gives for silence of either sign, and a fresh cascade stays all zero, so
    // it is filtered in place of the rested one: the same bits, without the
    // subnormal arithmetic that is slow on many CPUs.
    [[gnu::noinline]] void runBesideFresh(const StereoFrames& run, bool fresh1, bool fresh2)
    {
        const AllpassCascade rested1 = cascadeOf(c_.state_, 0), rested2 = cascadeOf(c_.state_, 1);
        if (fresh1)
            setCascade(c_.state_, 0, AllpassCascade());
        if (fresh2)
            setCascade(c_.state_, 1, AllpassCascade());
        runFiniteBlock(run);
        if (fresh1)
            setCascade(c_.state_, 0, rested1);
        if (fresh2)
            setCascade(c_.state_, 1, rested2);
    }

    // The channel's output for every sample of a block of this silence, if its
    // cascade rests for it: known from an earlier block, or proven now.
    std::optional<float> restingOutput(int channel, Silence silence)
    {
        if (silence == Silence::None)
            return std::nullopt;
        const int sign = silence == Silence::NegativeZero;
        ChannelRest& rest = c_.rest_[channel];
        if (!rest.proven[sign]) {
            if (!isQuiet(c_.state_, channel))
                return std::nullopt;
            const std::optional<float> y = dsp::restingOutput(cascadeOf(c_.state_, channel), sign ? -0.0f : 0.0f);
            if (!y)
                return std::nullopt;
            rest.proven[sign] = true;
            rest.output[sign] = *y;
        }
        return rest.output[sign];
    }

    StereoCascades& c_;
    const FrameLoops& loops_;
};

void processBlock(BlockPath path, StereoCascades& cascades, GainSource gain, const float* const* inputs,
                  float* const* outputs, std::int32_t sampleFrames, OutputRule output)
{
    if (sampleFrames <= 0)
        return;
    const auto index = static_cast<std::size_t>(path);
    BlockRoutine routine(cascades, kFrameLoops[index < std::size(kFrameLoops) ? index : 0]);
    // Everything that does arithmetic is out of line, after the mode switch.
    const DefaultFloatingPointMode ieeeMode;
    if (sampleFrames < kShortFrames && routine.runShort(gain, inputs, outputs, sampleFrames, output))
        return;
    routine.run(gain, inputs, outputs, sampleFrames, output);
}

void processBlock(StereoCascades& cascades, GainSource gain, const float* const* inputs, float* const* outputs,
                  std::int32_t sampleFrames, OutputRule output)
{
    processBlock(kFastestPath, cascades, gain, inputs, outputs, sampleFrames, output);
}

}  // namespace ombrel::dsp
